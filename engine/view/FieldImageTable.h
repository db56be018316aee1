#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reading/PageReading.h"

namespace quillon {

// Field images saved per record of the region list by the last Extract Data runs; read by View
// Extracted Data. An entry keeps its value until a later run reaches its record again. The form
// reader's application object holds the table for the whole program.
using FieldImageCounts = std::vector<std::int32_t>;

// Brings `table` up to date with a run: every record the run walked gets the images it saved
// (line regions none), and a run that failed part way leaves none in the records after.
void countFieldImages(const PageReading& reading, FieldImageCounts& table);

// The images a run left under each field name it walked: the browser finds Name_0.tif up to
// Name_(n-1).tif. A name that several records share keeps its largest count, since each record
// numbers its images from 0 over the earlier ones.
std::map<std::string, std::int32_t> fieldImagesByName(const PageReading& reading);

}  // namespace quillon
