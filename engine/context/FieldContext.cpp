/*
 * Chooses a field's characters together, starting from each box's most probable class and letting
 * the word, pattern and list steps change them in that order. The steps share one array of
 * choices, parallel to the boxes, and each works on what the step before it left, so their order
 * matters. Probabilities are multiplied as sums of logarithms: a reach of 0.1 becomes a floor 2.3
 * below the reading. The pattern is tested on text composed by the same function that callers use,
 * so both see the same blanks and question marks.
 */
#include "context/FieldContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <queue>

#include "context/FieldText.h"
#include "recognition/Recognition.h"

namespace quillon {

const char* contextName(ContextKind kind) {
    switch (kind) {
        case ContextKind::Word:
            return "word";
        case ContextKind::Pattern:
            return "pattern";
        case ContextKind::List:
            return "list";
        case ContextKind::None:
            break;
    }
    return "";
}

std::string composeChosenText(const std::vector<ContextBox>& boxes, const std::vector<ContextChoice>& choices, FieldKind kind) {
    std::vector<TextCell> cells;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        TextCell cell{boxes[i].row, std::nullopt};
        // A box not written stays without a character, while one written but without a class shows
        // as "?", so a pattern sees that something stands there.
        if (boxes[i].written) cell.character = choices[i].index >= 0 ? classLabel(kind, choices[i].index) : "?";
        cells.push_back(std::move(cell));
    }
    return composeFieldText(cells);
}

// The index depends on the kind: C is class 12 of an alphanumeric field but class 2 of a letters
// field, where 7 gives -1. Small letters and the space give -1 in every kind.
int classOfCharacter(FieldKind kind, char c) {
    if (c >= '0' && c <= '9' && kind != FieldKind::Letters) return c - '0';
    if (c >= 'A' && c <= 'Z' && kind != FieldKind::Numerals) return (kind == FieldKind::Alphanumeric ? 10 : 0) + (c - 'A');
    return -1;
}

namespace {

// Texts tried against a pattern, at most: the reach ends nearly every search long before, and a
// field whose fixed blanks no text can match (a name begun a box late) stops here.
constexpr std::size_t kMostCandidates = 5000;

// A box can be written and still have no probabilities. The steps ask this before they look up a
// class, since such a box has an empty vector and the index -1.
bool read(const ContextBox& box) { return box.written && !box.probabilities.empty(); }

// The lower bound keeps a probability of 0 at about -69 instead of minus infinity, so sums stay
// comparable and the difference taken in the pattern search cannot become NaN.
double logOf(float p) { return std::log(std::max(static_cast<double>(p), 1e-30)); }

// Looks at classes from `from` up to but not including `to`, and returns an index into the whole
// vector, not into the range. On a tie the lowest class wins.
int mostProbable(const std::vector<float>& p, int from, int to) {
    int best = from;
    for (int i = from; i < to; ++i)
        if (p[static_cast<std::size_t>(i)] > p[static_cast<std::size_t>(best)]) best = i;
    return best;
}

// Lives for one field and one call of choose(). It keeps references to the boxes and the context,
// so both must outlive it; only the choices are its own.
class Chooser {
public:
    Chooser(const std::vector<ContextBox>& boxes, const FieldContext& context) : boxes_(boxes), context_(context), choices_(boxes.size()) {
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (read(boxes_[i])) {
                const std::vector<float>& p = boxes_[i].probabilities;
                const int best = mostProbable(p, 0, static_cast<int>(p.size()));
                // Boxes that are not read keep the default choice, index -1 with confidence 0.
                choices_[i] = {best, p[static_cast<std::size_t>(best)], ContextKind::None};
            }
    }

    std::vector<ContextChoice> choose() {
        // A pattern says which boxes hold letters or digits better than any guess from the words.
        if (context_.kind == FieldKind::Alphanumeric && !context_.holdsCodes && !context_.matchesPattern) readWords();
        if (context_.matchesPattern) followPattern();
        // The list comes last because it weighs its entries against the text that the word and
        // pattern steps have settled on.
        if (context_.words && context_.words->size() > 0) consultList();
        return choices_;
    }

private:
    float p(std::size_t box, int index) const { return boxes_[box].probabilities[static_cast<std::size_t>(index)]; }
    std::string text() const { return composeChosenText(boxes_, choices_, context_.kind); }
    bool matches() const { return !context_.matchesPattern || context_.matchesPattern(text()); }

    void choose(std::size_t box, int index, float confidence, ContextKind why) {
        // A step that arrives at the character already there changes nothing, so the box keeps its
        // confidence and the name of the step that first chose it.
        if (index == choices_[box].index) return;
        choices_[box] = {index, confidence, why};
    }

    // Runs of read boxes in one row: the field's words.
    std::vector<std::pair<std::size_t, std::size_t>> words() const {
        // Each run is a half-open pair: boxes 3, 4 and 5 give {3, 6}. A box joins the last run
        // only if that run ends right before it and both are in one row.
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            if (!read(boxes_[i])) continue;
            if (!runs.empty() && runs.back().second == i && boxes_[i - 1].row == boxes_[i].row)
                ++runs.back().second;
            else
                runs.push_back({i, i + 1});
        }
        return runs;
    }

    // Digits are classes 0-9 of an alphanumeric field, letters 10-35. A word is letters or digits
    // by how probable each of its boxes is to be one, summed over the kind's classes.
    struct WordAsRead {
        bool digit = false, letter = false, sure = true;
        bool mixed() const { return digit && letter; }
    };
    WordAsRead asRead(std::size_t first, std::size_t end) const {
        WordAsRead word;
        for (std::size_t i = first; i < end; ++i) {
            (choices_[i].index < 10 ? word.digit : word.letter) = true;
            // One box below 0.9 is enough to make the word unsure. The confidences are still the
            // recogniser's own here, because no step has changed a choice yet.
            word.sure = word.sure && choices_[i].confidence >= kSureMixedWord;
        }
        return word;
    }

    // Decides for the whole field first and changes boxes only afterwards, so a code word at the
    // end of the field also protects the words before it.
    void readWords() {
        const auto runs = words();
        // A field with a mixed word read sure of every box, or far likelier mixed than of one kind,
        // holds codes, whatever it was given as.
        if (std::any_of(runs.begin(), runs.end(), [&](const auto& run) {
                const WordAsRead word = asRead(run.first, run.second);
                return word.mixed() && (word.sure || mixedIsLikelier(run.first, run.second, kCodeWordOdds));
            }))
            return;
        for (const auto& [first, end] : runs) {
            const WordAsRead word = asRead(first, end);
            const bool digit = word.digit, letter = word.letter;
            if (word.mixed() && mixedIsLikelier(first, end, kMixedWordOdds)) continue;
            double digits = 0, letters = 0;
            for (std::size_t i = first; i < end; ++i) {
                float d = 0;
                for (int c = 0; c < 10; ++c) d += p(i, c);
                digits += logOf(d);
                // The classes sum to 1, so what the digits leave is the letters' share.
                letters += logOf(1.0f - d);
                // A consulted recogniser sure of its reading counts for its kind; one unsure, against.
                const std::vector<float>& l = boxes_[i].letters;
                const std::vector<float>& n = boxes_[i].digits;
                // Both recognisers must have answered; one alone would weigh on its own kind only.
                // With a best letter of 0.95 and a best digit of 0.5, the letters gain a factor of
                // 1.9.
                if (!l.empty() && !n.empty()) {
                    letters += logOf(*std::max_element(l.begin(), l.end()));
                    digits += logOf(*std::max_element(n.begin(), n.end()));
                }
            }
            // A word read as one kind keeps that kind whatever the sums say; only a mixed word is
            // decided by them, and a tie goes to digits.
            const bool ofDigits = digit && letter ? digits >= letters : digit;
            const int from = ofDigits ? 0 : 10, to = ofDigits ? 10 : 36;
            for (std::size_t i = first; i < end; ++i) {
                const std::vector<float>& consulted = ofDigits ? boxes_[i].digits : boxes_[i].letters;
                if (!consulted.empty()) {
                    const int best = mostProbable(consulted, 0, static_cast<int>(consulted.size()));
                    // The consulted recogniser counts its classes from 0, so they are shifted into
                    // the field's: letter 3 becomes class 13, a D.
                    choose(i, from + best, consulted[static_cast<std::size_t>(best)], ContextKind::Word);
                    continue;
                }
                // In a word already of one kind, a box without a consulted reading holds its best
                // class of that kind, so there is nothing to change.
                if (!(digit && letter)) continue;
                const int best = mostProbable(boxes_[i].probabilities, from, to);
                float group = 0;
                for (int c = from; c < to; ++c) group += p(i, c);
                // The confidence is the share within the kind, as the other kind is now ruled out:
                // an 8 at 0.4 where all digits together have 0.5 gets 0.8.
                choose(i, best, group > 0 ? p(i, best) / group : 0.0f, ContextKind::Word);
            }
        }
    }

    // Whether the word as read, mixed, weighed by `odds`, is more probable than its likelier reading
    // of one kind, each text taken as its boxes' most probable characters.
    bool mixedIsLikelier(std::size_t first, std::size_t end, double odds) const {
        // With K at 0.8 (best digit 0.001) and 6 at 0.8 (best letter 0.1), the mixed reading
        // weighs 0.64 * 0.01 = 0.0064, less than the 0.08 of two letters, so the answer is no.
        double mixed = std::log(odds), digits = 0, letters = 0;
        for (std::size_t i = first; i < end; ++i) {
            const int n = static_cast<int>(boxes_[i].probabilities.size());
            mixed += logOf(p(i, choices_[i].index));
            digits += logOf(p(i, mostProbable(boxes_[i].probabilities, 0, 10)));
            letters += logOf(p(i, mostProbable(boxes_[i].probabilities, 10, n)));
        }
        return mixed > std::max(digits, letters);
    }

    // The most probable texts in turn, each box's classes tried in order of probability, until
    // one matches or the texts left are beyond the pattern's reach.
    void followPattern() {
        if (matches()) return;
        struct Open {
            std::size_t box;
            std::vector<int> classes;  // by probability, those within reach
        };
        // One entry for each read box; ranks in a candidate are positions in these lists, not
        // class numbers.
        std::vector<Open> open;
        double best = 0;
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            if (!read(boxes_[i])) continue;
            const std::vector<float>& probabilities = boxes_[i].probabilities;
            std::vector<int> classes(probabilities.size());
            std::iota(classes.begin(), classes.end(), 0);
            // The stable sort leaves the lower class first on a tie, as mostProbable does, so rank
            // 0 is the recogniser's own choice.
            std::stable_sort(classes.begin(), classes.end(), [&](int a, int b) { return p(i, a) > p(i, b); });
            const float top = p(i, classes.front());
            while (classes.size() > 1 && p(i, classes.back()) < top * kPatternReach) classes.pop_back();
            // This adds up the recogniser's first choices, not those of the word step, so the
            // reach is measured from the recogniser's reading.
            best += logOf(top);
            open.push_back({i, std::move(classes)});
        }
        struct Candidate {
            double logProbability;
            std::vector<std::uint8_t> ranks;
            std::size_t lastRaised;
            // The priority queue hands out its greatest element, so this order brings the most
            // probable text first.
            bool operator<(const Candidate& other) const { return logProbability < other.logProbability; }
        };
        const double floor = best + std::log(kPatternReach);
        std::priority_queue<Candidate> queue;
        queue.push({best, std::vector<std::uint8_t>(open.size(), 0), 0});
        // The search writes its trial texts into the shared choices, because matches() reads them
        // there. This copy brings back the choices of the word step.
        std::vector<ContextChoice> saved = choices_;
        for (std::size_t tried = 0; !queue.empty() && tried < kMostCandidates; ++tried) {
            const Candidate candidate = queue.top();
            queue.pop();
            for (std::size_t k = 0; k < open.size(); ++k) {
                const int index = open[k].classes[candidate.ranks[k]];
                choices_[open[k].box] = {index, p(open[k].box, index), ContextKind::None};
            }
            if (matches()) {
                for (std::size_t k = 0; k < open.size(); ++k) {
                    const std::size_t box = open[k].box;
                    const ContextChoice chosen = choices_[box];
                    // The earlier choice is put back first, so that a box whose character the
                    // pattern leaves alone keeps its earlier confidence and reason.
                    choices_[box] = saved[box];
                    if (chosen.index != mostProbable(boxes_[box].probabilities, 0, static_cast<int>(boxes_[box].probabilities.size())))
                        choose(box, chosen.index, chosen.confidence, ContextKind::Pattern);
                    else if (chosen.index != saved[box].index)
                        choices_[box] = chosen;  // the recogniser's own choice, which the word had changed
                }
                return;
            }
            // Each text is reached once: only boxes from the last one raised on are raised further.
            for (std::size_t k = candidate.lastRaised; k < open.size(); ++k) {
                // This box has no less probable class left within reach.
                if (candidate.ranks[k] + 1u >= open[k].classes.size()) continue;
                Candidate next = candidate;
                const int from = open[k].classes[candidate.ranks[k]], to = open[k].classes[candidate.ranks[k] + 1u];
                // Only one box differs from the parent, so only its term is exchanged.
                next.logProbability += logOf(p(open[k].box, to)) - logOf(p(open[k].box, from));
                ++next.ranks[k];
                // With two boxes, ranks (1,1) come from (1,0) alone: (0,1) last raised box 1 and
                // may no longer raise box 0.
                next.lastRaised = k;
                // Raising a rank never makes a text more probable, so nothing within reach can lie
                // behind a text dropped here, and texts leave the queue in falling order.
                if (next.logProbability >= floor) queue.push(std::move(next));
            }
        }
        // No text matched, so the last trial is undone and the reading stays as it was.
        choices_ = saved;
    }

    // Spans of whole words in one row, each matched against the listed entries of its length.
    void consultList() {
        struct Replacement {
            std::size_t first, end;
            const std::string* entry;
            double gain;
        };
        std::vector<Replacement> found;
        // A text that already breaks the pattern, or has none to follow, does not hold the list
        // back.
        const bool matchedBefore = context_.matchesPattern && matches();
        for (std::size_t first = 0; first < boxes_.size(); ++first) {
            // A span starts at the first box of a word, never inside one, so a listed word cannot
            // replace the tail of a longer one.
            if (!read(boxes_[first]) || (first > 0 && boxes_[first - 1].row == boxes_[first].row && boxes_[first - 1].written)) continue;
            double current = 0;
            for (std::size_t last = first; last < boxes_.size() && boxes_[last].row == boxes_[first].row; ++last) {
                // An unread box has no probabilities to weigh an entry by, so no span reaches
                // across it.
                if (boxes_[last].written && !read(boxes_[last])) break;
                if (read(boxes_[last])) current += logOf(p(last, choices_[last].index));
                const bool wordEnds = read(boxes_[last]) &&
                                      (last + 1 == boxes_.size() || boxes_[last + 1].row != boxes_[last].row || !boxes_[last + 1].written);
                // The span grows on after a word's end, so "NEW YORK" is tried as NEW and then as
                // the whole phrase.
                if (!wordEnds) continue;
                const std::size_t end = last + 1;
                const double floor = current + std::log(kListReach);
                const std::string* bestEntry = nullptr;
                // Starting at the floor makes one comparison serve both the reach and the best
                // entry so far: a reading of probability 0.6 needs an entry of at least 0.006.
                double bestLog = floor;
                for (const std::string& entry : context_.words->ofLength(end - first)) {
                    double log = 0;
                    bool fits = true;
                    for (std::size_t i = first; fits && i < end; ++i) {
                        const char c = entry[i - first];
                        if (!boxes_[i].written) {
                            // An empty box takes only a space. A space over a written box fails
                            // below, where it has no class, so the blanks of a phrase must lie
                            // exactly where the field's do.
                            fits = c == ' ';
                            continue;
                        }
                        const int index = classOfCharacter(context_.kind, c);
                        fits = index >= 0;
                        if (fits) log += logOf(p(i, index));
                        fits = fits && log >= bestLog;  // beyond reach, or no better than one found
                    }
                    if (fits && log >= bestLog) bestLog = log, bestEntry = &entry;
                }
                // An entry equal to the text has gain 0 and is kept too: it changes no box, but
                // once applied it guards its span against weaker overlapping entries.
                if (bestEntry) found.push_back({first, end, bestEntry, bestLog - current});
            }
        }
        // The best gain is applied first; equal gains keep the order in which they were found,
        // from the leftmost start and there the shorter span.
        std::stable_sort(found.begin(), found.end(), [](const Replacement& a, const Replacement& b) { return a.gain > b.gain; });
        std::vector<bool> taken(boxes_.size(), false);
        for (const Replacement& r : found) {
            if (std::any_of(taken.begin() + static_cast<std::ptrdiff_t>(r.first), taken.begin() + static_cast<std::ptrdiff_t>(r.end),
                            [](bool t) { return t; }))
                continue;
            const std::vector<ContextChoice> saved = choices_;
            for (std::size_t i = r.first; i < r.end; ++i)
                if (boxes_[i].written) {
                    const int index = classOfCharacter(context_.kind, (*r.entry)[i - r.first]);
                    // The entry fitted this span, so each written box in it is read and the class
                    // is not -1.
                    choose(i, index, p(i, index), ContextKind::List);
                }
            if (matchedBefore && !matches()) {
                // The whole entry is taken back, and its boxes stay free for a later one that
                // overlaps them.
                choices_ = saved;
                continue;
            }
            std::fill(taken.begin() + static_cast<std::ptrdiff_t>(r.first), taken.begin() + static_cast<std::ptrdiff_t>(r.end), true);
        }
    }

    const std::vector<ContextBox>& boxes_;
    const FieldContext& context_;
    std::vector<ContextChoice> choices_;
};

}  // namespace

std::vector<ContextChoice> chooseFieldText(const std::vector<ContextBox>& boxes, const FieldContext& context) {
    return Chooser(boxes, context).choose();
}

}  // namespace quillon
