// SPDX-License-Identifier: GPL-3.0-or-later
// GrabDesktop against the floor: a bare MIT-SHM read of the same screen plus
// its conversion to 24-bit BGR rows, on Xvfb screens started here.
#include "../x11/XServer.h"

#include "core/capture/screen_grab.h"
#include "core/Bitmap.h"
#include "platform/x11/XcbScreenSource.h"

#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

using ekx::testing::XServer;

namespace {

// One server per screen size, kept for the whole run, stopped at exit.
const XServer& ServerOfSize(int width, int height)
{
    static std::map<std::pair<int, int>, std::unique_ptr<XServer>> servers;
    auto& server = servers[{width, height}];
    if (!server)
        server = std::make_unique<XServer>(width, height);
    return *server;
}

void BM_GrabDesktop(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const XServer& server = ServerOfSize(w, h);
    auto source = server.running() ? ekx::XcbScreenSource::open(server.display().c_str()) : nullptr;
    if (!source) {
        state.SkipWithError("no X server");
        return;
    }
    if (state.range(2))
        source->usePlainReads();
    for (auto _ : state) {
        auto bitmap = ekx::GrabDesktop(*source, false);
        benchmark::DoNotOptimize(bitmap->bits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * w * h * 4);
}

// The least any grab has to do: one ShmGetImage into an attached segment
// and one pass turning B, G, R, X into B, G, R.
void BM_SharedMemoryFloor(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const XServer& server = ServerOfSize(w, h);
    xcb_connection_t* c = server.running() ? server.connect() : nullptr;
    if (!c) {
        state.SkipWithError("no X server");
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::size_t size = std::size_t(w) * std::size_t(h) * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    void* addr = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_generic_error_t* error = addr != reinterpret_cast<void*>(-1)
        ? xcb_request_check(c, xcb_shm_attach_checked(c, seg, std::uint32_t(id), 0))
        : nullptr;
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1) || error) {
        std::free(error);
        xcb_disconnect(c);
        state.SkipWithError("no shared memory");
        return;
    }
    ekx::Bitmap out(w, h);
    for (auto _ : state) {
        auto* reply = xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, root, 0, 0, std::uint16_t(w), std::uint16_t(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
            nullptr);
        std::free(reply);
        const auto* src = static_cast<const std::uint8_t*>(addr);
        for (int y = 0; y < h; ++y, src += std::size_t(w) * 4) {
            std::uint8_t* dst = out.scanLine(y);
            // Two pixels per 8-byte load: the fastest plain C++ form found
            // here (a byte-by-byte loop is about twice as slow).
            int x = 0;
            for (; x + 2 < w; x += 2) { // the 8-byte store needs a pixel after
                std::uint64_t p;
                std::memcpy(&p, src + 4 * x, 8);
                const std::uint64_t bgr = (p & 0xFFFFFFull) | ((p >> 8) & 0xFFFFFF000000ull);
                std::memcpy(dst + 3 * x, &bgr, 6);
            }
            for (; x < w; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        }
        benchmark::DoNotOptimize(out.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * w * h * 4);
    xcb_shm_detach(c, seg);
    xcb_disconnect(c);
    shmdt(addr);
}

} // namespace

// {width, height, plain GetImage instead of shared memory}
BENCHMARK(BM_SharedMemoryFloor)->Args({1920, 1080, 0})->Args({3840, 2160, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabDesktop)->Args({1920, 1080, 0})->Args({3840, 2160, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabDesktop)->Name("BM_GrabDesktop/plain")->Args({1920, 1080, 1})->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
