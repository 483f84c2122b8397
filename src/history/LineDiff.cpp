/*
 * Compares two lists of lines and returns one merged list of shared, removed and added lines.
 * DiffLines hashes the lines, strips what both lists share at their start and end, and hands only
 * the middle to Myers. If that gives up at the edit limit, the whole middle is listed as removed
 * and then as added. A last pass puts removals before additions within each run of changes.
 */
#include "history/LineDiff.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Lines compared by hash first, so equal hashes alone cost a string comparison.
struct Lines {
    // Only a view, so the caller's lines must outlive this object.
    std::span<const std::string_view> text;
    std::vector<std::size_t> hash;

    explicit Lines(std::span<const std::string_view> lines) : text(lines) {
        hash.reserve(lines.size());
        for (std::string_view line : lines) hash.push_back(std::hash<std::string_view>{}(line));
    }
};

bool Equal(const Lines& a, std::size_t i, const Lines& b, std::size_t j) {
    return a.hash[i] == b.hash[j] && a.text[i] == b.text[j];
}

// Myers' shortest edit script between a[a0, a1) and b[b0, b1), with the lines' own indices;
// nothing when it needs more than `limit` edits.
std::optional<std::vector<DiffLine>> Myers(const Lines& a, std::size_t a0, std::size_t a1,
                                           const Lines& b, std::size_t b0, std::size_t b1,
                                           std::size_t limit) {
    const auto n = static_cast<std::ptrdiff_t>(a1 - a0);
    const auto m = static_cast<std::ptrdiff_t>(b1 - b0);
    // Removing all n lines and adding all m is the worst case, so more than n + m steps are never
    // needed.
    const std::ptrdiff_t most = std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(limit));
    // v[k + offset]: the furthest x reached on diagonal k = x - y.
    const std::ptrdiff_t offset = most + 1;
    // Covers diagonals -(most + 1) to most + 1, so that reading the neighbours k - 1 and k + 1
    // stays inside the array at the outermost diagonals.
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * most + 3), 0);
    // trace[d]: v over diagonals -(d-1)..d-1 as it stood before step d.
    std::vector<std::vector<std::ptrdiff_t>> trace;
    auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& {
        return v[static_cast<std::size_t>(k + offset)];
    };

    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= most && found < 0; ++d) {
        if (d == 0) {
            // Step 0 has no earlier state; the empty entry keeps trace[d] in line with d.
            trace.emplace_back();
        } else {
            // Only the diagonals that earlier steps could reach are copied, so the memory grows
            // with the square of the edits made, not with the length of the texts at each step.
            trace.emplace_back(v.begin() + (offset - d + 1), v.begin() + (offset + d));
        }
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            // Coming from k + 1 keeps x and adds a line of b; coming from k - 1 moves x on and
            // removes a line of a. A tie goes to the removal. At d = 0 this reads the initial 0 of
            // diagonal 1, which starts the path at x = 0.
            std::ptrdiff_t x =
                (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (
                x < n && y < m &&
                Equal(a, a0 + static_cast<std::size_t>(x), b, b0 + static_cast<std::size_t>(y))) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return std::nullopt;

    // Retraces the path from the end (n, m): at each step first the equal lines, then the one edit
    // before them.
    std::vector<DiffLine> reversed;
    std::ptrdiff_t x = n, y = m;
    for (std::ptrdiff_t d = found; d >= 0; --d) {
        const std::ptrdiff_t k = x - y;
        std::ptrdiff_t prevX = 0, prevY = 0;
        if (d > 0) {
            const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d)];
            auto old = [&](std::ptrdiff_t kk) {
                // The copy starts at diagonal -(d - 1), so for d = 2 the diagonals -1, 0, 1 sit at
                // 0, 1, 2.
                return before[static_cast<std::size_t>(kk + d - 1)];
            };
            // Must make the same choice as the forward pass, ties included, or the path would
            // leave the recorded one.
            const std::ptrdiff_t prevK =
                (k == -d || (k != d && old(k - 1) < old(k + 1))) ? k + 1 : k - 1;
            prevX = old(prevK);
            prevY = prevX - prevK;
        }
        for (; x > prevX && y > prevY; --x, --y) {
            reversed.push_back({DiffMark::Same, a0 + static_cast<std::size_t>(x - 1),
                                b0 + static_cast<std::size_t>(y - 1)});
        }
        if (d == 0) break;
        // An unchanged x means that the edit moved only y, hence an added line.
        if (x == prevX) {
            reversed.push_back({DiffMark::Added, kNoLine, b0 + static_cast<std::size_t>(y - 1)});
        } else {
            reversed.push_back({DiffMark::Removed, a0 + static_cast<std::size_t>(x - 1), kNoLine});
        }
        x = prevX;
        y = prevY;
    }
    return std::vector<DiffLine>(reversed.rbegin(), reversed.rend());
}

}  // namespace

std::vector<DiffLine> DiffLines(std::span<const std::string_view> before,
                                std::span<const std::string_view> after, std::size_t editLimit) {
    const Lines a(before), b(after);
    const std::size_t n = before.size(), m = after.size();
    std::size_t prefix = 0;
    while (prefix < n && prefix < m && Equal(a, prefix, b, prefix)) ++prefix;
    std::size_t suffix = 0;
    // Bounded by what the prefix left over, so no line counts twice. For before {A} and after {A,
    // A} the prefix takes the one A, the suffix stays 0 and one line is added.
    while (suffix < n - prefix && suffix < m - prefix &&
           Equal(a, n - 1 - suffix, b, m - 1 - suffix)) {
        ++suffix;
    }

    std::vector<DiffLine> out;
    out.reserve(std::max(n, m));
    for (std::size_t i = 0; i < prefix; ++i) out.push_back({DiffMark::Same, i, i});
    // For before A B C and after A X C only B against X gets here, and the result is A same, B
    // removed, X added, C same.
    if (auto middle = Myers(a, prefix, n - suffix, b, prefix, m - suffix, editLimit)) {
        out.insert(out.end(), middle->begin(), middle->end());
    } else {
        for (std::size_t i = prefix; i < n - suffix; ++i) {
            out.push_back({DiffMark::Removed, i, kNoLine});
        }
        for (std::size_t j = prefix; j < m - suffix; ++j) {
            out.push_back({DiffMark::Added, kNoLine, j});
        }
    }
    for (std::size_t i = 0; i < suffix; ++i) {
        out.push_back({DiffMark::Same, n - suffix + i, m - suffix + i});
    }
    // Within each run of changes the removed lines come first, as a reader expects.
    for (auto run = out.begin(); run != out.end();) {
        if (run->mark == DiffMark::Same) {
            ++run;
            continue;
        }
        auto end = std::find_if(run, out.end(),
                                [](const DiffLine& line) { return line.mark == DiffMark::Same; });
        // Stable, so the removed lines and the added lines each keep their own order.
        std::stable_partition(run, end,
                              [](const DiffLine& line) { return line.mark == DiffMark::Removed; });
        run = end;
    }
    return out;
}
