// Time to lay out and draw a screen of text (about 2,000 glyphs in a
// 1000-pixel-wide box, word-wrapped), alone and through the draw manager.
// The drawing benchmark needs a display: run under
// xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ShellStart.h"
#include "FontWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "platform/zarsdlfw.h"

namespace {

// The shell once per run, started in the source data folder (its shaders);
// preferences go to a scratch folder.
bool Shell() {
    static const bool started = [] {
        const std::filesystem::path previous = std::filesystem::current_path();
        const bool ok = ShellStart::Start("bench_fonts");
        std::filesystem::current_path(previous);
        return ok;
    }();
    return started;
}

// A 14-pixel font of varied glyph widths, written and read back as the game
// reads its fonts.
const QLFont& Font() {
    static QLFont font;
    static const bool loaded = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("vardello-bench-fonts-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        QLFile::AddAlternatePath("");
        std::u16string characters;
        for (char16_t c = u' '; c <= u'~'; ++c) characters.push_back(c);
        FontWriter writer = FontWriter::MakeBlockFont(characters, 14, 7, 0xFFFF);
        for (size_t i = 0; i < writer.mGlyphs.size(); ++i) {
            writer.mGlyphs[i].preSpacing = static_cast<int32_t>(i % 2);
            writer.mGlyphs[i].postSpacing = -static_cast<int32_t>(i % 3);
        }
        writer.mSpacing = 1;
        writer.WriteTo("bench.fnt");
        return font.LoadFromFile("bench.fnt");
    }();
    (void)loaded;
    return font;
}

// About 2,000 glyphs of words of 2 to 11 letters, with a few paragraphs.
const std::wstring& Text() {
    static const std::wstring text = [] {
        const wchar_t* words[] = {L"the",     L"squad",   L"crossed", L"ash",        L"pass",   L"before",
                                  L"dawn,",   L"guards",  L"watched", L"northern",   L"ridge",  L"while",
                                  L"riders",  L"waited",  L"beyond",  L"collapsed",  L"bridge", L"of",
                                  L"Vardello", L"quietly", L"and",     L"unnoticed.", L"A",      L"lantern"};
        std::wstring out;
        size_t glyphs = 0;
        for (size_t i = 0; glyphs < 2000; ++i) {
            const std::wstring word = words[(i * 7) % (sizeof words / sizeof *words)];
            out += word;
            glyphs += word.size();
            out += (i % 60 == 59) ? L'\n' : L' ';
        }
        return out;
    }();
    return text;
}

const QLGeoBoundingBox2D kBox(12, 12, 1012, 756);

void BM_LayoutScreenOfText(benchmark::State& state) {
    // Without a draw manager the renderer has no surfaces: every glyph is
    // placed and clipped, none drawn.
    QLDrawManager* previous = QLDrawManager::mpDrawManager;
    QLDrawManager::mpDrawManager = nullptr;
    QLFontRenderer renderer(&Font(), 0);
    unsigned lines = 0;
    for (auto _ : state) benchmark::DoNotOptimize(lines = renderer.Render_b(Text(), 0, kBox, QLFontRenderer::AlignJustified, 0));
    QLDrawManager::mpDrawManager = previous;
    state.counters["lines"] = lines;
    state.counters["glyphs_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayoutScreenOfText)->Unit(benchmark::kMicrosecond);

void BM_RenderScreenOfText(benchmark::State& state) {
    if (!Shell()) return state.SkipWithError("no display for the shell");
    QLDrawManager manager;
    manager.OpenScreen(1024, 768, 1);
    const uint32_t flags = static_cast<uint32_t>(state.range(0));
    {
        QLFontRenderer renderer(&Font(), flags);
        for (auto _ : state) {
            manager.Fill(1, nullptr, 0, 0);
            renderer.Render_b(Text(), 0, kBox, QLFontRenderer::AlignLeft, 0);
            // Reading a pixel waits for the GPU to finish the frame's text.
            benchmark::DoNotOptimize(zarsdlfw_read_pixels(0, 0, 1, 1));
        }
    }
    manager.DeleteSurface(1);
    state.counters["screens_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 0: alpha-blended glyphs; 1: colour-keyed glyphs.
BENCHMARK(BM_RenderScreenOfText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
