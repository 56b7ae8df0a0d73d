// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resize/U_Interpolation_BiLineaire.h"

#include "core/Errors.h"
#include "core/Limits.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace ekx {

// The pictures this routine makes depend on which values are held in 80-bit
// extended and which are rounded to double. On x86-64 long double is the x87
// extended format; the build keeps it exact (no -ffast-math, no contraction).
static_assert(std::numeric_limits<long double>::digits == 64,
              "the resampler needs long double to be the 80-bit extended format");

namespace {

// 1 / sqrt(a² + b²): squares, sum, root and reciprocal in extended, the
// weight kept as a double.
double InverseDistance(double a, double b)
{
    const long double aa = static_cast<long double>(a) * a;
    const long double bb = static_cast<long double>(b) * b;
    return static_cast<double>(1.0L / std::sqrt(aa + bb));
}

// Where output coordinate i falls in the source along one axis: the first
// neighbour x0 and the offset d past it.
struct AxisSample {
    int first;
    double offset;
};

AxisSample Sample(int i, int sourceSize, int newSize)
{
    // The product is exact in 64 bits (a 32-bit one wraps for pictures past
    // 46341 pixels and would read from the wrong end); the division and the
    // half-pixel shift are rounded in extended.
    const long double s =
        static_cast<long double>(static_cast<long long>(i) * sourceSize) / newSize - 0.5L;
    double f = static_cast<double>(s);
    if (f >= sourceSize - 1)
        f = sourceSize - 1;
    if (!(f > 0))
        f = 0;
    const double first = std::floor(f);
    // No truncated position is kept: where both offsets are 0 the output is a
    // copy of (x0, y0), which is the truncated position whenever that equals
    // the whole one. (They differ only tens of millions of pixels out, where
    // a double drops the fraction; the distance is 0 there all the same, and
    // the copy avoids an infinite weight.)
    return {static_cast<int>(first), static_cast<double>(static_cast<long double>(f) - first)};
}

// The distinct offsets met along one axis, with 1 - offset (rounded from
// extended, as the weights use it).
struct AxisClass {
    double d;
    double e;
};

// Per output column or row: first neighbour and class of its offset.
struct AxisEntry {
    int first;
    int cls;
};

void Classify(int sourceSize, int newSize, std::vector<AxisEntry>& entries, std::vector<AxisClass>& classes)
{
    entries.resize(static_cast<std::size_t>(newSize));
    std::unordered_map<std::uint64_t, int> seen;
    for (int i = 0; i < newSize; ++i) {
        const AxisSample s = Sample(i, sourceSize, newSize);
        const auto [it, added] = seen.try_emplace(std::bit_cast<std::uint64_t>(s.offset), static_cast<int>(classes.size()));
        if (added)
            classes.push_back({s.offset, static_cast<double>(1.0L - s.offset)});
        entries[static_cast<std::size_t>(i)] = {s.first, it->second};
    }
}

// Copy: a whole position. The *Mean kinds have equal weights w: then every
// partial sum v·w + ... is (Σv)·w exactly in extended (Σv < 2^10, w has 53
// bits), S = 2w or 4w exactly, and N / S is the plain mean Σv / 2 or Σv / 4,
// exact, so the byte is that mean rounded down. Scales by 2, by 1/2 and the
// same-size shift are made of these.
enum class Mix : std::uint8_t { Copy, Vertical, VerticalMean, Horizontal, HorizontalMean, Four, FourMean };

// The weights for one pair of offsets, shared by the three channels and by
// every pixel with the same pair. Weights that take no part are 0.
struct Weights {
    double a, b, c, d;
    double sum;        // S, as stored (double)
    double inverseSum; // for the quick estimate only
    // Last neighbour bytes that needed the extended division, per channel,
    // and their result: uniform areas and straight edges repeat them.
    std::uint32_t memoKey[3];
    std::uint8_t memoValue[3];
    Mix mix;
};

Weights MakeWeights(const AxisClass& cx, const AxisClass& cy)
{
    Weights w{}; // memo starts as "all 0 gives 0", which holds
    if (cx.d == 0 && cy.d == 0) {
        w.mix = Mix::Copy;
        return w;
    }
    if (cx.d == 0) {
        w.a = InverseDistance(cx.d, cy.d);
        w.c = InverseDistance(cx.d, cy.e);
        w.sum = static_cast<double>(static_cast<long double>(w.a) + w.c);
        w.mix = w.a == w.c ? Mix::VerticalMean : Mix::Vertical;
    } else if (cy.d == 0) {
        w.a = InverseDistance(cx.d, cy.d);
        w.b = InverseDistance(cx.e, cy.d);
        w.sum = static_cast<double>(static_cast<long double>(w.a) + w.b);
        w.mix = w.a == w.b ? Mix::HorizontalMean : Mix::Horizontal;
    } else {
        w.a = InverseDistance(cx.d, cy.d);
        w.b = InverseDistance(cx.e, cy.d);
        w.c = InverseDistance(cx.d, cy.e);
        w.d = InverseDistance(cx.e, cy.e);
        long double s = w.a;
        s += w.b;
        s += w.c;
        s += w.d;
        w.sum = static_cast<double>(s);
        w.mix = w.a == w.b && w.a == w.c && w.a == w.d ? Mix::FourMean : Mix::Four;
    }
    w.inverseSum = 1.0 / w.sum;
    return w;
}

// The output byte is trunc(N / S), N summed in extended. N / S is first
// estimated in double (relative error below 1e-15, so under 1e-12 in value);
// unless that estimate lies within kMargin of a whole number, its integer part
// is the exact answer. Near a whole number k the answer is k or k - 1, and
// the extended division decides.
constexpr double kMargin = 1e-9;

inline bool Settled(double estimate, int& value)
{
    value = static_cast<int>(estimate);
    const double f = estimate - value;
    return f > kMargin && f < 1.0 - kMargin;
}

inline std::uint8_t Decide(double estimate, long double numerator, double sum)
{
    const int k = static_cast<int>(estimate + 0.5);
    // Comparing spares a truncation of the extended quotient (a switch of
    // the x87 rounding mode).
    return static_cast<std::uint8_t>(numerator / static_cast<long double>(sum) >= k ? k : k - 1);
}

inline std::uint8_t Two(unsigned va, double wa, unsigned vb, double wb, Weights& w, int channel)
{
    const double q = (va * wa + vb * wb) * w.inverseSum;
    int v;
    if (Settled(q, v))
        return static_cast<std::uint8_t>(v);
    const std::uint32_t key = va | vb << 8;
    if (w.memoKey[channel] == key)
        return w.memoValue[channel];
    long double n = static_cast<long double>(va) * wa;
    n += static_cast<long double>(vb) * wb;
    w.memoKey[channel] = key;
    return w.memoValue[channel] = Decide(q, n, w.sum);
}

inline std::uint8_t Four(unsigned va, unsigned vb, unsigned vc, unsigned vd, Weights& w, int channel)
{
    const double q = (va * w.a + vb * w.b + vc * w.c + vd * w.d) * w.inverseSum;
    int v;
    if (Settled(q, v))
        return static_cast<std::uint8_t>(v);
    const std::uint32_t key = va | vb << 8 | vc << 16 | vd << 24;
    if (w.memoKey[channel] == key)
        return w.memoValue[channel];
    long double n = static_cast<long double>(va) * w.a;
    n += static_cast<long double>(vb) * w.b;
    n += static_cast<long double>(vc) * w.c;
    n += static_cast<long double>(vd) * w.d;
    w.memoKey[channel] = key;
    return w.memoValue[channel] = Decide(q, n, w.sum);
}

// Bar positions are ints; a picture tall enough to overflow 10 × y only pins
// the bar at its end.
int BarPosition(long long y)
{
    return static_cast<int>(std::min<long long>(10 * y, INT_MAX));
}

void ConvertTo24Bit(Bitmap& bitmap)
{
    if (bitmap.format() == PixelFormat::pf24bit)
        return;
    Bitmap converted(bitmap.width(), bitmap.height(), PixelFormat::pf24bit);
    const std::vector<PaletteEntry>& palette = bitmap.palette();
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* s = bitmap.scanLine(y);
        std::uint8_t* d = converted.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, d += 3) {
            // An index past the colour table reads as black.
            const PaletteEntry c = s[x] < palette.size() ? palette[s[x]] : PaletteEntry{};
            d[0] = c.b;
            d[1] = c.g;
            d[2] = c.r;
        }
    }
    bitmap = std::move(converted);
}

// Hides the progress window when an error leaves the routine after showProgress().
class HideOnError {
public:
    explicit HideOnError(ResizeProgress* p) : progress_(p) {}
    ~HideOnError()
    {
        if (progress_) {
            try {
                progress_->hideProgress();
            } catch (...) {
                // The first error is the one to report.
            }
        }
    }
    void release() { progress_ = nullptr; }
    HideOnError(const HideOnError&) = delete;
    HideOnError& operator=(const HideOnError&) = delete;

private:
    ResizeProgress* progress_;
};

// At most this many weight sets are kept for the whole call (about 5 MB);
// past it they are recomputed whenever the row offset changes.
constexpr std::size_t kKeptWeightSets = std::size_t(1) << 16;

// Everything that depends on the column alone or on the row alone, worked
// out once, and the weight sets per (row class, column class): a scale that
// repeats its offsets repeats its weights.
class Sampling {
public:
    Sampling(int width, int height, int newWidth, int newHeight)
    {
        Classify(width, newWidth, columns_, columnClasses_);
        Classify(height, newHeight, rows_, rowClasses_);
        for (AxisEntry& c : columns_)
            c.first *= 3; // byte offset in a row
        const std::size_t kc = columnClasses_.size();
        const std::size_t kr = rowClasses_.size();
        keepAll_ = kc * kr <= kKeptWeightSets;
        weights_.resize(keepAll_ ? kc * kr : kc);
        ready_.assign(keepAll_ ? kr : 0, false);
    }

    // Output columns, their first neighbour as a byte offset.
    std::span<const AxisEntry> columns() const { return columns_; }
    AxisEntry row(int y) const { return rows_[static_cast<std::size_t>(y)]; }

    // The weight sets of row class r, one per column class.
    Weights* weightsForRow(std::size_t r)
    {
        const std::size_t kc = columnClasses_.size();
        Weights* set = weights_.data() + (keepAll_ ? r * kc : 0);
        if (keepAll_ ? !ready_[r] : current_ != r) {
            for (std::size_t c = 0; c < kc; ++c)
                set[c] = MakeWeights(columnClasses_[c], rowClasses_[r]);
            if (keepAll_)
                ready_[r] = true;
            current_ = r;
        }
        return set;
    }

private:
    std::vector<AxisEntry> columns_, rows_;
    std::vector<AxisClass> columnClasses_, rowClasses_;
    bool keepAll_ = false;
    std::vector<Weights> weights_;
    std::vector<bool> ready_;
    std::size_t current_ = SIZE_MAX;
};

// One output row from the source rows top and below (below is read only
// where the row offset is not 0, and then it exists). A function of its own
// starting a cache line: the loop's alignment no longer depends on where the
// linker puts the caller (inlined, a 2x enlargement ran 15% slower in one
// executable than in another).
[[gnu::noinline, gnu::aligned(64)]] void MixRow(std::span<const AxisEntry> columns, Weights* set, const std::uint8_t* top, const std::uint8_t* below,
            std::uint8_t* out)
{
    for (const AxisEntry& column : columns) {
        Weights& w = set[column.cls];
        const std::uint8_t* a = top + column.first;
        switch (w.mix) {
        case Mix::Copy:
            out[0] = a[0];
            out[1] = a[1];
            out[2] = a[2];
            break;
        case Mix::Vertical: {
            const std::uint8_t* c = below + column.first;
            for (int k = 0; k < 3; ++k)
                out[k] = Two(a[k], w.a, c[k], w.c, w, k);
            break;
        }
        case Mix::VerticalMean: {
            const std::uint8_t* c = below + column.first;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((a[k] + c[k]) >> 1);
            break;
        }
        case Mix::Horizontal:
            for (int k = 0; k < 3; ++k)
                out[k] = Two(a[k], w.a, a[k + 3], w.b, w, k);
            break;
        case Mix::HorizontalMean:
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((a[k] + a[k + 3]) >> 1);
            break;
        case Mix::Four: {
            const std::uint8_t* c = below + column.first;
            for (int k = 0; k < 3; ++k)
                out[k] = Four(a[k], a[k + 3], c[k], c[k + 3], w, k);
            break;
        }
        case Mix::FourMean: {
            const std::uint8_t* c = below + column.first;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((a[k] + a[k + 3] + c[k] + c[k + 3]) >> 2);
            break;
        }
        }
        out += 3;
    }
}

// The errors ResizeBilinear throws before anything is shown or allocated.
void CheckTarget(const Bitmap& bitmap, int newWidth, int newHeight)
{
    if (bitmap.empty())
        throw Error("Il n'y a pas d'image à redimensionner.");
    if (newWidth < 1 || newHeight < 1)
        throw Error("Impossible de redimensionner l'image en " + std::to_string(newWidth) + " × "
                    + std::to_string(newHeight)
                    + " pixels : la largeur et la hauteur doivent valoir au moins 1 pixel.");
    // Before anything is allocated: the height follows from a width the
    // user typed and can be huge.
    CheckPictureSize(newWidth, newHeight);
}

} // namespace

void ResizeBilinear(Bitmap& bitmap, int newWidth, int newHeight, ResizeProgress* progress)
{
    ConvertTo24Bit(bitmap);
    CheckTarget(bitmap, newWidth, newHeight);
    const int H = bitmap.height();
    Bitmap work(newWidth, newHeight, PixelFormat::pf24bit);
    Sampling sampling(bitmap.width(), H, newWidth, newHeight);

    if (progress) {
        progress->showProgress();
    }
    HideOnError hideOnError(progress);
    if (progress) {
        progress->setPosition(0);
        progress->setRange(0, BarPosition(static_cast<long long>(newHeight) - 1));
    }

    for (int y = 0; y < newHeight; ++y) {
        if (progress)
            progress->setPosition(BarPosition(y));
        const AxisEntry row = sampling.row(y);
        const std::uint8_t* top = bitmap.scanLine(row.first);
        const std::uint8_t* below = row.first + 1 < H ? bitmap.scanLine(row.first + 1) : top;
        MixRow(sampling.columns(), sampling.weightsForRow(static_cast<std::size_t>(row.cls)), top, below,
               work.scanLine(y));
    }

    bitmap = std::move(work);
    if (progress) {
        progress->setPosition(0);
        hideOnError.release();
        progress->hideProgress();
    }
}

} // namespace ekx
