// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the processes of sanitizer test runs: a library a process
// loads is never unmapped, so a leak it made is reported with its name and
// its frames instead of "<unknown module>". Built without the sanitizers, as
// it also goes into the compositor, the shells and the tools a test starts.
extern "C" int dlclose(void*)
{
    return 0;
}
