/*
 * Cuts a results text just after line ends into as many slices as its size and the cores allow,
 * and parses each on its own thread. The threads share the text and write to separate ParsedSlice
 * entries. Once all have joined, the results are gathered in text order, so the first slice that
 * failed supplies the problem.
 */
#include "records/ResultsSlices.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "common/CoresGiven.h"

namespace quillon {

namespace {

// Records of a text this large or more are read on every core given, a slice of whole lines each.
constexpr std::size_t kSliceBytes = 1u << 20;

struct ParsedSlice {
    std::optional<ResultsFile> results;
    std::string problem;
};

}  // namespace

std::optional<std::vector<ResultsFile>> resultsInSlices(const std::string& text, const std::string& name, std::string& problem) {
    // One slice for each whole kSliceBytes, so 2.5 MiB gives 2 when there are cores for them;
    // std::clamp needs coresGiven() to be at least 1.
    const std::size_t wanted = std::clamp<std::size_t>(text.size() / kSliceBytes, 1, coresGiven());
    std::vector<std::size_t> cuts{0};
    std::vector<int> firstLines{1};
    for (std::size_t i = 1; i < wanted; ++i) {
        // The search starts no earlier than the last cut, since one long line can reach past the
        // next even share.
        const std::size_t lineEnd = text.find('\n', std::max(cuts.back(), text.size() / wanted * i));
        if (lineEnd == std::string::npos || lineEnd + 1 >= text.size()) break;
        firstLines.push_back(firstLines.back() +
                             static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(cuts.back()),
                                                         text.begin() + static_cast<std::ptrdiff_t>(lineEnd + 1), '\n')));
        cuts.push_back(lineEnd + 1);
    }
    cuts.push_back(text.size());
    std::vector<ParsedSlice> slices(firstLines.size());
    std::vector<std::thread> readers;
    // Neither cuts nor slices is resized from here on, which the references held by the threads
    // rely on.
    for (std::size_t i = 0; i < slices.size(); ++i)
        readers.emplace_back([&, i] {
            const std::string_view slice = std::string_view(text).substr(cuts[i], cuts[i + 1] - cuts[i]);
            slices[i].results = ResultsFile::fromText(slice, name, {}, slices[i].problem, firstLines[i]);
        });
    for (std::thread& reader : readers) reader.join();
    std::vector<ResultsFile> read;
    for (ParsedSlice& slice : slices) {
        if (!slice.results) {
            problem = slice.problem;  // the first line that is not a record
            return std::nullopt;
        }
        read.push_back(std::move(*slice.results));
    }
    return read;
}

}  // namespace quillon
