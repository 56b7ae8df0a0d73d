// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pipe fed by another program, for the readers of pipes: a thread writes
// the bytes in pieces, then closes its end (after a pause, for a writer
// that stalls); the reading end is closed and the thread joined when the
// object goes, whatever the reader left unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace ekx::testing {

class PipeWriter {
public:
    explicit PipeWriter(std::string bytes, std::size_t piece = 4096,
                        std::chrono::milliseconds stall = std::chrono::milliseconds(0))
    {
        // A reader that gives up early closes the pipe on the writer.
        ::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read_ = fds[0];
        writer_ = std::thread([bytes = std::move(bytes), piece, stall, out = fds[1]] {
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                if (::write(out, bytes.data() + at, std::min(piece, bytes.size() - at)) < 0)
                    break;
            std::this_thread::sleep_for(stall);
            ::close(out);
        });
    }
    PipeWriter(const std::vector<std::uint8_t>& bytes, std::size_t piece = 4096,
               std::chrono::milliseconds stall = std::chrono::milliseconds(0))
        : PipeWriter(std::string(bytes.begin(), bytes.end()), piece, stall)
    {
    }
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;
    ~PipeWriter()
    {
        ::close(read_);
        writer_.join();
    }

    // The end to read from.
    int fd() const { return read_; }

private:
    int read_ = -1;
    std::thread writer_;
};

} // namespace ekx::testing
