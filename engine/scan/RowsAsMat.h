#pragma once

// For sources built with OpenCV on their include path (the scan layer, the tools); the other
// layers have none.
#include <mutex>
#include <opencv2/core.hpp>

#include "image/RowArray.h"

namespace quillon {

// OpenCV's parallel loops run serially on the calling thread, as the recogniser runs them: a pool
// thread caught holding a lock when a model's trial child is forked hangs that child for good, and
// a page's photo stage may run before any model is read.
inline void keepOpenCvOnTheCallingThread() {
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(0); });
}

// The image's pixels as an OpenCV matrix, shared, not copied.
inline cv::Mat matOf(const RowArray& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<Pixel*>(image[0]),
                   image.height() > 1 ? static_cast<std::size_t>(image[1] - image[0]) : static_cast<std::size_t>(image.width()));
}

}  // namespace quillon
