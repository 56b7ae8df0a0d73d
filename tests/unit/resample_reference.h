// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resampler written plainly, pixel by pixel, with nothing computed ahead
// or shared: what the fast one must match byte for byte. 24-bit sources only.
#include "core/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ekx_test {

// 1 / sqrt(a² + b²) in extended, kept as a double.
inline double ReferenceWeight(double a, double b)
{
    // The value is rounded to a double once, at the return. a and b must not both be zero, as the
    // quotient would be infinite; the resizer below copies the pixel in that case and never gets
    // here.
    const long double aa = static_cast<long double>(a) * static_cast<long double>(a);
    const long double bb = static_cast<long double>(b) * static_cast<long double>(b);
    const long double root = sqrtl(aa + bb);
    const long double weight = 1.0L / root;
    return static_cast<double>(weight);
}

// Maps each output pixel back to a source position and blends up to four pixels around it,
// weighted by the inverse of their distance rather than by the usual bilinear products. From 4
// columns to 2, x = 1 gives 1 × 4 / 2 − 0.5 = 1.5, halfway between columns 1 and 2.
inline ekx::Bitmap ReferenceResizeBilinear(const ekx::Bitmap& src, int newWidth, int newHeight)
{
    const int W = src.width();
    const int H = src.height();
    ekx::Bitmap out(newWidth, newHeight);
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            std::uint8_t* o = out.scanLine(y) + 3 * x;

            // Products in 64 bits (a 32-bit product wraps on very wide pictures).
            const long long px = static_cast<long long>(x) * W;
            const long long py = static_cast<long long>(y) * H;
            long double sx = static_cast<long double>(px);
            sx = sx / static_cast<long double>(newWidth);
            sx = sx - 0.5L;
            long double sy = static_cast<long double>(py);
            sy = sy / static_cast<long double>(newHeight);
            sy = sy - 0.5L;

            long long ix = static_cast<long long>(truncl(sx));
            ix = std::min<long long>(ix, W - 1);
            ix = std::max<long long>(ix, 0);
            long long iy = static_cast<long long>(truncl(sy));
            iy = std::min<long long>(iy, H - 1);
            iy = std::max<long long>(iy, 0);

            double fx = static_cast<double>(sx);
            // This clamp is also what keeps column x0 + 1 inside the source further down: a
            // nonzero dx means that fx is below W − 1.
            if (fx >= W - 1)
                fx = W - 1;
            if (!(fx > 0))
                fx = 0;
            double fy = static_cast<double>(sy);
            if (fy >= H - 1)
                fy = H - 1;
            if (!(fy > 0))
                fy = 0;

            // A whole position is at distance 0 and has no finite weight, so its pixel is copied.
            // From 3 columns to 2, x = 1 falls on column 1 exactly: 1.5 − 0.5.
            if (static_cast<long double>(ix) == static_cast<long double>(fx)
                && static_cast<long double>(iy) == static_cast<long double>(fy)) {
                std::memcpy(o, src.scanLine(static_cast<int>(iy)) + 3 * ix, 3);
                continue;
            }

            // fx is not negative here, so dx lies in [0, 1), and ex is the distance to the next
            // column: 0.25 leaves 0.75.
            const int x0 = static_cast<int>(std::floor(fx));
            const int y0 = static_cast<int>(std::floor(fy));
            const double dx = static_cast<double>(static_cast<long double>(fx) - static_cast<long double>(x0));
            const double dy = static_cast<double>(static_cast<long double>(fy) - static_cast<long double>(y0));
            const double ex = static_cast<double>(1.0L - static_cast<long double>(dx));
            const double ey = static_cast<double>(1.0L - static_cast<long double>(dy));

            if (dx == 0 && dy == 0) {
                // Only on pictures tens of millions of pixels wide: a whole
                // position that truncation missed. Distance 0: that pixel.
                std::memcpy(o, src.scanLine(y0) + 3 * x0, 3);
                continue;
            }

            const std::uint8_t* pa = src.scanLine(y0) + 3 * x0;
            // A null pointer marks a neighbour that takes no part; the channel loop tests for it.
            const std::uint8_t* pb = nullptr;
            const std::uint8_t* pc = nullptr;
            const std::uint8_t* pd = nullptr;
            double wA = 0, wB = 0, wC = 0, wD = 0;
            // On a whole column the blend is between two rows. The column to the right is not
            // read, as at x0 = W − 1 it would lie past the row. With dy = 0.25 the weights are 4
            // and 1.333.
            if (dx == 0) {
                pc = src.scanLine(y0 + 1) + 3 * x0;
                wA = ReferenceWeight(dx, dy);
                wC = ReferenceWeight(dx, ey);
            } else if (dy == 0) {
                pb = src.scanLine(y0) + 3 * (x0 + 1);
                wA = ReferenceWeight(dx, dy);
                wB = ReferenceWeight(ex, dy);
            } else {
                pb = src.scanLine(y0) + 3 * (x0 + 1);
                pc = src.scanLine(y0 + 1) + 3 * x0;
                pd = src.scanLine(y0 + 1) + 3 * (x0 + 1);
                wA = ReferenceWeight(dx, dy);
                wB = ReferenceWeight(ex, dy);
                wC = ReferenceWeight(dx, ey);
                wD = ReferenceWeight(ex, ey);
            }

            for (int k = 0; k < 3; ++k) {
                long double s = 0;
                long double n = 0;
                // The order A, B, C, D is part of the result: another order can change the last
                // bit of a sum, and the cut to a byte can turn that into a different value.
                s = s + static_cast<long double>(wA);
                n = n + static_cast<long double>(pa[k]) * static_cast<long double>(wA);
                if (pb) {
                    s = s + static_cast<long double>(wB);
                    n = n + static_cast<long double>(pb[k]) * static_cast<long double>(wB);
                }
                if (pc) {
                    s = s + static_cast<long double>(wC);
                    n = n + static_cast<long double>(pc[k]) * static_cast<long double>(wC);
                }
                if (pd) {
                    s = s + static_cast<long double>(wD);
                    n = n + static_cast<long double>(pd[k]) * static_cast<long double>(wD);
                }
                // The sum of weights is rounded to a double before the division while n stays in
                // extended; a fast version must round at the same place.
                const double sum = static_cast<double>(s);
                const long double q = n / static_cast<long double>(sum);
                // Cut, not rounded: equal weights on 10 and 11 give 10.5, stored as 10.
                o[k] = static_cast<std::uint8_t>(static_cast<int>(truncl(q)));
            }
        }
    }
    return out;
}

} // namespace ekx_test
