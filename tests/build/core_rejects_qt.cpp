// SPDX-License-Identifier: GPL-3.0-or-later
// Built with the toolkit-free library's settings only: it must fail, which
// proves Qt headers cannot creep into that code.
#include <QImage>
int main() { return 0; }
