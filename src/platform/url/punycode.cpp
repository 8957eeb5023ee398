#include "platform/url/punycode.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace zuva::url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

int digit_value(char c) {
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= '0' && c <= '9')
        return c - '0' + 26;
    return -1;
}

char digit_char(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias)
        return kTMin;
    if (k >= bias + kTMax)
        return kTMax;
    return k - bias;
}

// Counts over positions (a Fenwick tree), so that both directions run in O(n log n) instead of the
// O(n^2) of the textbook loops: a hostile label can be a megabyte long.
class PositionCounts {
  public:
    explicit PositionCounts(std::size_t size) : tree_(size + 1, 0) {}
    void add(std::size_t position, int amount) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += amount;
    }
    // The number of marked positions before `position`.
    std::uint64_t before(std::size_t position) const {
        std::int64_t sum = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return static_cast<std::uint64_t>(sum);
    }
    // The position of the k-th (0-based) marked position.
    std::size_t find(std::size_t k) const {
        std::size_t position = 0;
        std::size_t step = 1;
        while (step * 2 < tree_.size()) step *= 2;
        auto remaining = static_cast<std::int64_t>(k);
        for (; step > 0; step /= 2) {
            if (position + step < tree_.size() && tree_[position + step] <= remaining) {
                position += step;
                remaining -= tree_[position];
            }
        }
        return position;  // tree index position + 1, minus one for the 0-based position
    }

  private:
    std::vector<std::int64_t> tree_;
};

}  // namespace

std::optional<std::u32string> punycode_decode(std::string_view input) {
    std::u32string basic;
    const std::size_t delimiter = input.rfind('-');
    std::size_t in = 0;
    // RFC 3492, 6.2: the last delimiter ends the basic code points only when some come before it; a
    // leading "-" is not consumed, so it reads as a digit, and "-" is no digit.
    if (delimiter != std::string_view::npos && delimiter > 0) {
        for (std::size_t j = 0; j < delimiter; ++j) {
            if (static_cast<unsigned char>(input[j]) >= 0x80)
                return std::nullopt;
            basic.push_back(static_cast<char32_t>(input[j]));
        }
        in = delimiter + 1;
    }
    // Run the decoder over lengths only, recording each insertion; place them afterwards.
    std::vector<std::pair<char32_t, std::uint32_t>> inserts;
    std::uint32_t n = kInitialN;
    std::uint32_t i = 0;
    std::uint32_t bias = kInitialBias;
    auto length = static_cast<std::uint32_t>(basic.size());
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= input.size())
                return std::nullopt;
            const int digit = digit_value(input[in++]);
            if (digit < 0)
                return std::nullopt;
            const auto d = static_cast<std::uint32_t>(digit);
            if (d > (kMaxInt - i) / w)
                return std::nullopt;
            i += d * w;
            const std::uint32_t t = threshold(k, bias);
            if (d < t)
                break;
            if (w > kMaxInt / (kBase - t))
                return std::nullopt;
            w *= kBase - t;
        }
        const std::uint32_t points = length + 1;
        bias = adapt(i - old_i, points, old_i == 0);
        if (i / points > kMaxInt - n)
            return std::nullopt;
        n += i / points;
        i %= points;
        if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
            return std::nullopt;
        inserts.emplace_back(static_cast<char32_t>(n), i);
        ++length;
        ++i;
    }
    // The last insertion lands in the i-th free slot of the final string, and so on backwards; the
    // basic code points fill the slots left over, in order.
    std::u32string output(length, U'\0');
    PositionCounts free_slots(length);
    for (std::size_t p = 0; p < length; ++p) free_slots.add(p, 1);
    for (std::size_t k = inserts.size(); k-- > 0;) {
        const std::size_t slot = free_slots.find(inserts[k].second);
        output[slot] = inserts[k].first;
        free_slots.add(slot, -1);
    }
    for (char32_t c : basic) {
        const std::size_t slot = free_slots.find(0);
        output[slot] = c;
        free_slots.add(slot, -1);
    }
    return output;
}

bool punycode_encode(std::u32string_view input, std::string& out) {
    const std::size_t length = input.size();
    // Positions sorted by code point, then by position: the order in which the encoder emits them.
    std::vector<std::uint32_t> order;
    PositionCounts handled_before(length);
    std::uint32_t basic = 0;
    for (std::size_t p = 0; p < length; ++p) {
        if (input[p] < 0x80) {
            out.push_back(static_cast<char>(input[p]));
            handled_before.add(p, 1);
            ++basic;
        } else {
            order.push_back(static_cast<std::uint32_t>(p));
        }
    }
    if (basic > 0)
        out.push_back('-');
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return input[a] < input[b]; });

    auto emit = [&out](std::uint64_t q, std::uint32_t bias) {
        for (std::uint32_t k = kBase;; k += kBase) {
            const std::uint32_t t = threshold(k, bias);
            if (q < t)
                break;
            out.push_back(digit_char(static_cast<std::uint32_t>(t + (q - t) % (kBase - t))));
            q = (q - t) / (kBase - t);
        }
        out.push_back(digit_char(static_cast<std::uint32_t>(q)));
    };
    std::uint64_t n = kInitialN;
    std::uint64_t delta = 0;
    std::uint32_t bias = kInitialBias;
    std::uint64_t handled = basic;
    std::size_t next = 0;
    while (next < order.size()) {
        const char32_t m = input[order[next]];
        delta += (m - n) * (handled + 1);
        if (delta > kMaxInt)
            return false;
        n = m;
        // Every occurrence of m, in position order; between two of them, delta counts the
        // characters already handled (all smaller than m).
        std::size_t previous = 0;
        std::size_t group_end = next;
        while (group_end < order.size() && input[order[group_end]] == m) ++group_end;
        for (std::size_t g = next; g < group_end; ++g) {
            const std::uint32_t p = order[g];
            delta += handled_before.before(p) - (g == next ? 0 : handled_before.before(previous + 1));
            if (delta > kMaxInt)
                return false;
            emit(delta, bias);
            bias = adapt(static_cast<std::uint32_t>(delta), static_cast<std::uint32_t>(handled + 1),
                         handled == basic);
            delta = 0;
            ++handled;
            previous = p;
        }
        delta += handled_before.before(length) - handled_before.before(previous + 1);
        for (std::size_t g = next; g < group_end; ++g) handled_before.add(order[g], 1);
        next = group_end;
        ++delta;
        ++n;
    }
    return true;
}

}  // namespace zuva::url::detail
