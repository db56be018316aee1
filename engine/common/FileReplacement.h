#pragma once

#include <string>
#include <string_view>

namespace quillon {

// What a replaced file must survive besides a crash of the program.
enum class Durability {
    ProgramCrash,  // the new contents reach the system; a power cut may still lose them
    PowerCut,      // flushed to the disk before the old contents are let go
};

// Writes `bytes` to a new file beside `name` and moves it over `name`, so a reader sees the old
// contents or the new, never a mix, whatever stops the writing half-way. The new file is created
// exclusively, so nothing is written through a link planted there, and the move replaces an
// existing `name` itself, a link included, never what a link points to. A regular file replaced
// keeps its permissions. Empty when all went well;
// else kCannotCreateFile, or what failed.
std::string replaceFileContents(const std::string& name, std::string_view bytes, Durability durability = Durability::ProgramCrash);

inline constexpr const char* kCannotCreateFile = "cannot create";

}  // namespace quillon
