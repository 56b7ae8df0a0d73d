// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's options: one table, read into the plan of a capture.
#include "cli/Arguments.h"
#include "core/ImageFormat.h"
#include "core/app/CommandLineCapture.h"
#include "core/output/QuickPng.h"

#include <optional>
#include <span>
#include <string>

namespace ekx {

// What the parsed options turn into, checked before anything is captured.
struct Plan {
    CaptureRequest request;
    ImageFormat outputFormat = ImageFormat::Png; // for request.output
    ImageFormat folderFormat = ImageFormat::Png; // for request.folder
    int quality = 100;
    int pngLevel = kDefaultQuickPngLevel;
    bool listScreens = false;
    bool notify = true; // a notification once the capture is written or copied
    std::string openFile; // "ekranix FICHIER": that picture in the window
    std::string textFile; // "ekranix FICHIER --text": that picture's text
    std::string textLanguages; // of --text, checked: "fra+eng"
    std::string languagesNote; // French: the half of the default not installed
};

// Every option, in --help's order.
std::span<const OptionRow> CommandLineOptions();

// Parses argv into plan. Returns the exit status when the program is done
// (help, version), nothing when the capture may go on; a command written
// wrong throws the usage Error.
std::optional<int> Parse(int argc, char** argv, Plan& plan);

} // namespace ekx
