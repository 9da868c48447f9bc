// Parse and layout time of a page of marked-up text: about 600 words in
// paragraphs of every alignment with bold, italic and font runs, tab stops
// and line breaks, laid out for a 500-pixel box (no display: the lines are
// walked but no glyph is drawn).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "FontWriter.h"
#include "engine/QLFile.h"
#include "ui/richtext/QLFontManager.h"
#include "ui/fonts/QLLayoutBox.h"
#include "ui/richtext/QLTextOutput.h"
#include "ui/richtext/QLTextParsingErrorHandler.h"

namespace {

// Four block fonts are written to a scratch folder and registered once, on the first call of
// Manager(), and both benchmarks lay out the same generated page with them. ParseAndLayout hands
// the text over anew in each iteration, so parsing is part of its time; LayoutOnly gives it once
// before the loop and times Render alone. The text output gets a null display and a handler that
// drops errors. Making the fonts changes the working folder of the whole process.
const char16_t* const kCharacters = u" !&',-.0123456789;<>?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

class Fonts {
public:
    Fonts() {
        namespace fs = std::filesystem;
        // The process id keeps two runs at the same time from writing into, or deleting, each
        // other's folder.
        mFolder = fs::temp_directory_path() / ("vardello-bench-richtext-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        // Must come before the loop below, which writes and registers the fonts by bare file name.
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
        const struct {
            const char* file;
            const char* name;
            uint16_t height;
            uint32_t styles;
        } fonts[] = {{"body.fnt", "Body", 12, 0}, {"bold.fnt", "Body", 12, 1}, {"italic.fnt", "Body", 12, 2},
                     {"title.fnt", "Title", 20, 0}};
        for (const auto& font : fonts) {
            FontWriter writer = FontWriter::MakeBlockFont(kCharacters, font.height, 5, 0xFFFF);
            writer.mName = font.name;
            writer.mStyles = font.styles;
            writer.mSpacing = 1;
            writer.WriteTo(font.file);
            // The flag is true for body.fnt alone: bold.fnt and italic.fnt have a style set, and
            // title.fnt is 20 high.
            mManager.AddFont(std::string(font.file), font.styles == 0 && font.height == 12);
        }
    }
    ~Fonts() {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    QLFontManager mManager;

private:
    std::filesystem::path mFolder;
};

QLFontManager& Manager() {
    static Fonts fonts;
    return fonts.mManager;
}

std::wstring Page() {
    std::wstring page = L"<p align=centered><font face=Title size=20>Ashes of the Pass</font></p>\n";
    const wchar_t* const alignments[] = {L"regular", L"justified", L"opposite", L"centered"};
    for (int i = 0; i < 12; ++i) {
        // With i % 4 each alignment serves three of the twelve paragraphs, regular for 0, 4 and 8.
        page += L"<p align=" + std::wstring(alignments[i % 4]) + L">";
        page += L"<tab name=col position=40>The <b>squad</b> waits below the ridge until the patrol has passed, "
                L"then <i>moves</i> along the dry river bed towards the <font face=Title size=20>fort</font>. "
                L"Nobody speaks; the horses are left behind<br>with the cart, and the dynamite stays wrapped "
                L"in oilcloth &< and &> signs &&<tab name=col> until the last moment.";
        page += L"</p>\n";
    }
    return page;
}

class Silent : public QLTextParsingErrorHandler {
public:
    void HandleError(const QLTextParsingError*) override {}
};

void ParseAndLayout(benchmark::State& state) {
    QLFontManager& manager = Manager();
    const std::wstring page = Page();
    Silent silent;
    QLTextOutput output(&manager, nullptr, &silent);
    const QLLayoutBox box(nullptr, 0.0f, 0.0f, 500.0f, 700.0f);
    for (auto _ : state) {
        output.SetText(page);
        benchmark::DoNotOptimize(output.Render(0, box));
    }
    state.counters["lines"] = static_cast<double>(output.GetRenderedItems().size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}

void LayoutOnly(benchmark::State& state) {
    QLFontManager& manager = Manager();
    Silent silent;
    QLTextOutput output(&manager, Page(), nullptr, &silent);
    // The first iteration flips this to 499 and the second back to 500, so no two layouts in a row
    // share a width.
    float width = 500.0f;
    for (auto _ : state) {
        // A new width each time, so every paragraph breaks its lines again.
        width = width == 500.0f ? 499.0f : 500.0f;
        benchmark::DoNotOptimize(output.Render(0, QLLayoutBox(nullptr, 0.0f, 0.0f, width, 700.0f)));
    }
}

BENCHMARK(ParseAndLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
