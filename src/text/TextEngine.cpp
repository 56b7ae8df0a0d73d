// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/TextEngine.h"
#include "core/text/TextLanguages.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace ekx {

namespace {

// Text lines shorter than this many pixels are enlarged before reading.
constexpr int kSmallLine = 20;

// Tesseract asks OpenMP for a team of threads in each recognition step; we
// already read one band per core, and more threads only spin against each
// other. The pool's size limit is read once when the process starts (and
// some library loaded with Qt starts it before us): what remains settable
// from here is, for this thread, one thread per team and teams the runtime
// may shrink.
void OneThreadEach()
{
    omp_set_dynamic(1);
    omp_set_num_threads(1);
}

// Messages of TextLanguages.cpp, which the command line continues after
// "ekranix : ", begin a sentence here.
std::string Sentence(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// 8-bit grey, as Tesseract reads pictures anyway: a third of the memory.
std::vector<std::uint8_t> Grey(const TextRequest& r)
{
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* p = r.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride);
        std::uint8_t* out = grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width);
        for (int x = 0; x < r.width; ++x, p += 3)
            out[x] = static_cast<std::uint8_t>((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
    }
    return grey;
}

bool Uniform(const std::uint8_t* row, int width)
{
    return std::all_of(row, row + width, [first = row[0]](std::uint8_t v) { return v == first; });
}

// Rows where the picture can be cut into bands read side by side: plain
// rows (no text crosses them) near equal shares of the height.
std::vector<int> Cuts(const std::vector<std::uint8_t>& grey, int width, int height, int bands)
{
    std::vector<int> cuts{0};
    for (int i = 1; i < bands; ++i) {
        const int aim = height * i / bands;
        const int reach = height / (4 * bands);
        for (int d = 0; d <= reach; ++d) {
            const int rows[2] = {aim - d, aim + d};
            const int* found = std::find_if(rows, rows + 2, [&](int y) {
                return y > cuts.back() && y < height && Uniform(grey.data() + std::size_t(y) * width, width);
            });
            if (found != rows + 2) {
                cuts.push_back(*found);
                break;
            }
        }
    }
    cuts.push_back(height);
    return cuts;
}

// The typical height of the text lines Tesseract's layout analysis finds
// in the image set; 0 when it finds none.
int LineHeight(tesseract::TessBaseAPI& api)
{
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    if (!it)
        return 0;
    std::vector<int> heights;
    do {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            heights.push_back(bottom - top);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

struct PixFree {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

struct Band {
    int top = 0, bottom = 0;
    std::string text;
    bool failed = false;
};

void ReadBand(const std::vector<std::uint8_t>& grey, int width, int dpi, const std::string& folder,
              const std::string& languages, Band& band)
{
    OneThreadEach();
    // Neither Tesseract's warnings nor those of Leptonica, its image library
    // ("Error in boxClipToRectangle..." on ordinary pages), are for our users.
    setMsgSeverity(L_SEVERITY_NONE);
    tesseract::TessBaseAPI api;
    api.SetVariable("debug_file", "/dev/null");
    if (api.Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        band.failed = true;
        return;
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(grey.data() + std::size_t(band.top) * width, width, band.bottom - band.top, 1, width);
    api.SetSourceResolution(dpi);
    // Small text (screen text is often 9 to 13 pixels) is read far better
    // twice as large: enlarged, smoothly, when its lines are short.
    std::unique_ptr<Pix, PixFree> larger;
    const int lineHeight = LineHeight(api);
    if (lineHeight > 0 && lineHeight < kSmallLine) {
        const int height = band.bottom - band.top;
        std::unique_ptr<Pix, PixFree> pix(pixCreate(width, height, 8));
        if (pix) {
            for (int y = 0; y < height; ++y) {
                l_uint32* line = pixGetData(pix.get()) + std::size_t(y) * pixGetWpl(pix.get());
                const std::uint8_t* row = grey.data() + std::size_t(band.top + y) * width;
                for (int x = 0; x < width; ++x)
                    SET_DATA_BYTE(line, x, row[x]);
            }
            larger.reset(pixScaleGray2xLI(pix.get()));
        }
        if (larger) {
            api.SetImage(larger.get());
            api.SetSourceResolution(dpi * 2);
        }
    }
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    if (!text) {
        band.failed = true;
        return;
    }
    band.text = text.get();
    api.End();
}

// Lines with their ends trimmed, no blank line at the start or the end, at
// most one blank line between paragraphs.
std::string Tidy(const std::string& raw, int& lines)
{
    std::string out;
    lines = 0;
    bool blank = false;
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t end = raw.find('\n', start);
        if (end == std::string::npos)
            end = raw.size();
        std::string line = raw.substr(start, end - start);
        line.erase(line.find_last_not_of(" \t\r\f\v") + 1);
        if (line.empty()) {
            blank = !out.empty();
        } else {
            if (blank)
                out += '\n';
            out += line + '\n';
            blank = false;
            ++lines;
        }
        start = end + 1;
    }
    return out;
}

} // namespace

TextReply ReadText(const TextRequest& request)
{
    TextReply reply;
    const std::string folder = LanguageDataFolder();
    const LanguageChoice choice = ChooseLanguages(request.languages, InstalledLanguages(folder), MessagesLocale());
    if (!choice.error.empty()) {
        reply.status = TextReply::NoLanguageData;
        reply.message = Sentence(choice.error);
        return reply;
    }
    const std::string& languages = choice.languages;
    reply.note = Sentence(choice.note);
    if (request.width <= 0 || request.height <= 0 || !request.bits) {
        reply.status = TextReply::Read;
        return reply;
    }
    const std::vector<std::uint8_t> grey = Grey(request);
    // One band per core: Tesseract reads a page on one thread.
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const std::vector<int> cuts = Cuts(grey, request.width, request.height, request.height >= 200 ? cores : 1);
    std::vector<Band> bands(cuts.size() - 1);
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i].top = cuts[i], bands[i].bottom = cuts[i + 1];
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < bands.size(); ++i)
            threads.emplace_back([&, i] { ReadBand(grey, request.width, request.dotsPerInch, folder, languages, bands[i]); });
        ReadBand(grey, request.width, request.dotsPerInch, folder, languages, bands[0]);
    }
    std::string raw;
    for (const Band& band : bands) {
        if (band.failed) {
            reply.message = "La reconnaissance du texte a échoué (Tesseract, langues " + languages + " dans " + folder + ").";
            return reply;
        }
        raw += band.text + "\n";
    }
    reply.text = Tidy(raw, reply.lines);
    reply.status = TextReply::Read;
    return reply;
}

} // namespace ekx

extern "C" __attribute__((visibility("default"))) void ekx_read_text(const ekx::TextRequest* request,
                                                                      ekx::TextReply* reply)
{
    try {
        *reply = ekx::ReadText(*request);
    } catch (const std::bad_alloc&) {
        reply->status = ekx::TextReply::Failed;
        reply->message = "Mémoire insuffisante pour reconnaître le texte de l'image.";
    } catch (const std::exception& e) {
        reply->status = ekx::TextReply::Failed;
        reply->message = std::string("La reconnaissance du texte a échoué : ") + e.what();
    }
}
