// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program by end-to-end tests, to put a write where a
// test needs it every time. Each shim acts only when its variable is set:
//   EKX_STALL_MARKER=FILE  a write to a regular file creates FILE, then
//                          waits forever (a kill lands mid-file)
//   EKX_HOLD_DIR=DIR       a write to a file of DIR creates DIR.held, then
//                          waits until DIR.go exists
//   EKX_NO_TMPFILE=1       unnamed files are refused, as on FAT or some
//                          network file systems
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static void touch(const char* path)
{
    close(open(path, O_CREAT | O_WRONLY, 0600));
}

ssize_t writev(int fd, const struct iovec* iov, int n)
{
    static ssize_t (*real)(int, const struct iovec*, int);
    if (!real)
        real = (ssize_t (*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    struct stat st;
    const char* marker = getenv("EKX_STALL_MARKER");
    if (marker && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        touch(marker);
        for (;;)
            pause();
    }
    const char* dir = getenv("EKX_HOLD_DIR");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t k = readlink(link, path, sizeof path - 1);
    if (dir && k > 0) {
        path[k] = 0;
        const size_t d = strlen(dir);
        if (strncmp(path, dir, d) == 0 && path[d] == '/') {
            char name[4096];
            snprintf(name, sizeof name, "%s.held", dir);
            touch(name);
            snprintf(name, sizeof name, "%s.go", dir);
            while (access(name, F_OK) != 0)
                usleep(20000);
        }
    }
    return real(fd, iov, n);
}

static int opening(const char* name, const char* path, int flags, va_list ap)
{
    static int (*real)(const char*, int, ...);
    if (!real)
        real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
    mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
    const char* no = getenv("EKX_NO_TMPFILE");
    if (no && *no && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    int r = opening("open", path, flags, ap);
    va_end(ap);
    return r;
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    int r = opening("open64", path, flags, ap);
    va_end(ap);
    return r;
}
