#include "reader/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "reader/bullets.h"
#include "reader/ocr_image.h"
#include "reader/word_text.h"
#include "screenshot/text_blocks.h"

namespace lumeno::reader {
namespace {

using screenshot::TextBlock;
using screenshot::WordGap;

// Screenshots are shrunk to this many pixels before the layout is analysed: phone screens have
// fewer, and the analysis needs up to about 70 bytes per pixel on a picture of pure noise.
constexpr std::int64_t kAnalysisPixels = 4'000'000;
// Each line is enlarged (never shrunk) so that its typical glyph is about this many pixels tall:
// uploads are small (1200 points on the long side), and on the screenshot fixtures Tesseract read
// lines most accurately, and fast, near this size.
constexpr int kReadingGlyphHeight = 20;
constexpr double kMaxEnlargement = 4;
// White margin around a line, in pixels of the enlarged line.
constexpr int kMargin = 12;
// Every space between words is widened to at least this many tenths of the line's glyph height:
// small text (a time under a bubble) otherwise loses its spaces, and "9:12 PM" becomes "9:12PM";
// at 0.6 Tesseract still ran a narrow-spaced "I like" or a word and its emoji together.
constexpr int kSpaceTenths = 7;
// Words read with less confidence than this at the end of a line are noise: icons, wallpaper,
// specks.
constexpr double kMinWordConfidence = 45;
// A line read with less confidence than this on average is noise as a whole: a time too small to
// read, the pieces of an icon or a photo, a status bar's signs and digits of another script read as
// Latin letters. Lines read right stay well above it (times aside, 62% was the least seen), and a
// noise line at the left edge would open a column of its own and give her messages to him.
constexpr double kMinLineConfidence = 60;
// A bullet is told by its shape, not by Tesseract: this is its confidence.
constexpr double kBulletConfidence = 0.9;
// Blank columns inside a word read by Tesseract are a space when at least this many percent as
// wide as the line's typical space between the words it read.
constexpr int kSpacePercent = 80;
constexpr std::string_view kBullet = "\u2022";

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// White columns put into a line where its words meet.
struct Widening {
  int at = 0;     // before this column of the block
  int extra = 0;  // this many
};

std::vector<Widening> widenings(const TextBlock& block) {
  std::vector<Widening> result;
  const int wanted = (block.glyphHeight * kSpaceTenths + 9) / 10;
  for (const WordGap& gap : block.wordGaps) {
    if (gap.width < wanted) result.push_back({gap.x + gap.width / 2, wanted - gap.width});
  }
  return result;
}

// A block as Tesseract reads it best: dark on white, its spaces widened, enlarged, framed with
// paper.
PixPtr framedLine(const TextBlock& block, const std::vector<Widening>& widened,
                  double enlargement) {
  int width = block.box.width();
  for (const Widening& w : widened) width += w.extra;
  PixPtr grey(pixCreate(width, block.box.height(), 8));
  if (!grey) return nullptr;
  pixSetAllArbitrary(grey.get(), 255);
  l_uint32* data = pixGetData(grey.get());
  const l_int32 wordsPerLine = pixGetWpl(grey.get());
  for (int y = 0; y < block.box.height(); ++y) {
    l_uint32* row = data + std::size_t(y) * wordsPerLine;
    auto next = widened.begin();
    for (int x = 0, to = 0; x < block.box.width(); ++x, ++to) {
      if (next != widened.end() && next->at == x) to += (next++)->extra;
      SET_DATA_BYTE(row, to, block.ink[std::size_t(y) * block.box.width() + x]);
    }
  }
  PixPtr scaled(enlargement > 1 ? pixScaleGrayLI(grey.get(), float(enlargement), float(enlargement))
                                : pixClone(grey.get()));
  if (!scaled) return nullptr;
  return PixPtr(pixAddBorderGeneral(scaled.get(), kMargin, kMargin, kMargin, kMargin, 255));
}

// Where a framed line's pixels lie in the uploaded image.
struct LinePlacement {
  PixelBox block;      // in analysed pixels
  double enlargement;  // framed pixels per analysed pixel
  double shrink;       // analysed pixels per uploaded pixel
  int uploadWidth;
  int uploadHeight;
  std::vector<Widening> widened;

  // A column of the widened line back in the block; the inserted paper lies at its gap.
  double unwiden(double x) const {
    double shift = 0;
    for (const Widening& w : widened) {
      const double start = w.at + shift;
      if (x < start) break;
      if (x < start + w.extra) return w.at;
      shift += w.extra;
    }
    return x - shift;
  }

  // A column of the framed line in the block's own pixels.
  double blockColumn(int framed) const { return unwiden((framed - kMargin) / enlargement); }

  PixelBox toUpload(int left, int top, int right, int bottom) const {
    auto row = [&](int framed) { return (framed - kMargin) / enlargement; };
    return fromBlock(blockColumn(left), row(top), blockColumn(right), row(bottom));
  }

  // A box in the block's own pixels, in the uploaded image's.
  PixelBox fromBlock(double left, double top, double right, double bottom) const {
    auto map = [&](double analysed, int limit) {
      return std::clamp(int(std::lround(analysed / shrink)), 0, limit);
    };
    return {map(block.left + left, uploadWidth), map(block.top + top, uploadHeight),
            map(block.left + right, uploadWidth), map(block.top + bottom, uploadHeight)};
  }
};

// Packed RGB at most kAnalysisPixels in size.
platform::Result<platform::Image> analysisImage(platform::Image image) {
  const double pixels = double(image.pixelWidth) * image.pixelHeight;
  if (pixels > kAnalysisPixels) {
    const double factor = std::sqrt(kAnalysisPixels / pixels);
    auto shrunk = platform::drawImage(image, image.width() * factor, image.height() * factor);
    if (!shrunk) return shrunk;
    image = std::move(*shrunk);
  }
  if (image.channels == 4) {  // a screenshot is opaque: the alpha channel carries nothing
    for (std::size_t from = 0, to = 0; from < image.pixels.size(); from += 4, to += 3)
      std::copy_n(image.pixels.begin() + std::ptrdiff_t(from), 3,
                  image.pixels.begin() + std::ptrdiff_t(to));
    image.pixels.resize(image.pixels.size() / 4 * 3);
    image.channels = 3;
  }
  return image;
}

// A word as Tesseract read it, with its columns in the block's own pixels.
struct ReadWord {
  OcrWord word;
  double left = 0;
  double right = 0;
};

// The leading signs of a word that has letters after them: a bullet read together with the word
// that follows it ("*Loves", "«Coffee").
std::size_t leadingSigns(const std::string& text) {
  std::int32_t i = 0;
  for (const std::int32_t length = std::int32_t(text.size()); i < length;) {
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c >= 0 && u_isalnum(c)) return std::size_t(at);
  }
  return 0;
}

// Puts a bullet found by its shape among the words: the word Tesseract made of it (a sign, or
// signs before a word it ran into) becomes "•"; where Tesseract read nothing there, a "•" is added.
void placeBullet(std::vector<ReadWord>& words, const PixelBox& bullet,
                 const LinePlacement& placement) {
  const double centre = (bullet.left + bullet.right) / 2.0;
  const OcrWord found{placement.fromBlock(bullet.left, bullet.top, bullet.right, bullet.bottom),
                      std::string(kBullet), kBulletConfidence};
  const auto at = std::find_if(words.begin(), words.end(), [&](const ReadWord& word) {
    return word.left <= centre && centre <= word.right;
  });
  if (at == words.end()) {
    const auto after = std::find_if(words.begin(), words.end(),
                                    [&](const ReadWord& word) { return word.left > centre; });
    words.insert(after, {found, double(bullet.left), double(bullet.right)});
    return;
  }
  if (!hasLetterOrDigit(at->word.text)) {
    at->word.text = kBullet;
    at->word.confidence = kBulletConfidence;
    return;
  }
  const std::size_t signs = leadingSigns(at->word.text);
  if (signs == 0) return;  // a letter read at the bullet: the word is left as read
  at->word.text.erase(0, signs);
  at->word.box.left = std::max(at->word.box.left, found.box.right);
  at->left = bullet.right;
  words.insert(at, {found, double(bullet.left), double(bullet.right)});
}

// One character as Tesseract read it, its box in the framed line's pixels.
struct Symbol {
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A word as Tesseract read it, character by character.
struct SymbolWord {
  std::vector<Symbol> symbols;
  double confidence = 0;
};

// A word Tesseract read across a space that the block shows (blank columns at least nearly as wide
// as the line's word spaces), where the space sets a narrow I apart, is two words: Tesseract runs
// the pronoun into the word before or after it ("haha I" read "haha!", "I am" read "lam", "i m"
// read "im"). Elsewhere such a gap is as likely the font's spacing inside a word ("Corne r",
// "snack s" in small print) and the word is kept as Tesseract read it.
std::vector<ReadWord> splitAtSpaces(const std::vector<SymbolWord>& words,
                                    const LinePlacement& placement,
                                    const std::vector<WordGap>& gaps) {
  // The spaces Tesseract put between words, in the block's columns: the line's own word spacing.
  std::vector<double> spaces;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const double space = placement.blockColumn(words[i].symbols.front().left) -
                         placement.blockColumn(words[i - 1].symbols.back().right);
    if (space > 0) spaces.push_back(space);
  }
  std::sort(spaces.begin(), spaces.end());
  const double typicalSpace = spaces.empty() ? 0 : spaces[spaces.size() / 2];
  auto isSpaceBetween = [&](const Symbol& before, const Symbol& after) {
    if (spaces.empty()) return false;
    const double from = placement.blockColumn(before.right);
    const double to = placement.blockColumn(after.left);
    return std::any_of(gaps.begin(), gaps.end(), [&](const WordGap& gap) {
      const double middle = gap.x + gap.width / 2.0;
      return from <= middle + 1 && middle - 1 <= to &&
             gap.width * 100 >= typicalSpace * kSpacePercent;
    });
  };
  auto isNarrowI = [](const Symbol& symbol) {
    return symbol.text == "I" || symbol.text == "i" || symbol.text == "l" || symbol.text == "|" ||
           symbol.text == "!";
  };
  std::vector<ReadWord> pieces;
  for (const SymbolWord& word : words) {
    const std::vector<Symbol>& symbols = word.symbols;
    // Symbol k starts a new piece.
    std::vector<char> starts(symbols.size() + 1, 0);
    starts.front() = starts.back() = 1;
    for (std::size_t k = 1; k < symbols.size(); ++k)
      starts[k] = isSpaceBetween(symbols[k - 1], symbols[k]);
    std::vector<char> kept(starts);
    for (std::size_t k = 1; k < symbols.size(); ++k) {
      if (!starts[k]) continue;
      std::size_t before = k - 1;
      while (!starts[before]) --before;
      const bool isIBefore = before == k - 1 && isNarrowI(symbols[k - 1]);
      const bool isIAfter = starts[k + 1] && isNarrowI(symbols[k]);
      kept[k] = isIBefore || isIAfter;
    }
    for (std::size_t first = 0; first < symbols.size();) {
      std::size_t end = first + 1;
      while (end < symbols.size() && !kept[end]) ++end;
      Symbol piece = symbols[first];
      for (std::size_t i = first + 1; i < end; ++i) {
        piece.text += symbols[i].text;
        piece.left = std::min(piece.left, symbols[i].left);
        piece.top = std::min(piece.top, symbols[i].top);
        piece.right = std::max(piece.right, symbols[i].right);
        piece.bottom = std::max(piece.bottom, symbols[i].bottom);
      }
      pieces.push_back({{placement.toUpload(piece.left, piece.top, piece.right, piece.bottom),
                         repairedWord(piece.text), word.confidence},
                        placement.blockColumn(piece.left),
                        placement.blockColumn(piece.right)});
      first = end;
    }
  }
  return pieces;
}

// Reads one framed line; nothing when Tesseract finds no word worth keeping.
std::optional<OcrLine> readLine(tesseract::TessBaseAPI& api, PixPtr framed,
                                const LinePlacement& placement,
                                const std::vector<WordGap>& wordGaps,
                                const std::vector<PixelBox>& bullets) {
  if (!framed) return std::nullopt;
  api.SetImage(framed.get());
  api.SetSourceResolution(300);
  if (api.Recognize(nullptr) != 0) return std::nullopt;

  std::vector<SymbolWord> readSymbols;
  std::unique_ptr<tesseract::ResultIterator> words(api.GetIterator());
  if (words) {
    do {
      const float confidence = words->Confidence(tesseract::RIL_WORD);
      std::vector<Symbol> symbols;
      do {
        std::unique_ptr<char[]> text(words->GetUTF8Text(tesseract::RIL_SYMBOL));
        Symbol symbol;
        if (text && words->BoundingBox(tesseract::RIL_SYMBOL, &symbol.left, &symbol.top,
                                       &symbol.right, &symbol.bottom)) {
          symbol.text = text.get();
          symbols.push_back(std::move(symbol));
        }
      } while (!words->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
               words->Next(tesseract::RIL_SYMBOL));
      if (!symbols.empty()) readSymbols.push_back({std::move(symbols), confidence / 100.0});
    } while (words->Next(tesseract::RIL_WORD));
  }
  std::vector<ReadWord> read = splitAtSpaces(readSymbols, placement, wordGaps);
  for (std::size_t i = 1; i + 1 < read.size(); ++i) {
    if (isPronounReadAsSign(read[i - 1].word.text, read[i].word.text, read[i + 1].word.text))
      read[i].word.text[0] = 'I';
  }
  for (const PixelBox& bullet : bullets) placeBullet(read, bullet, placement);

  OcrLine line;
  for (ReadWord& word : read) {
    if (hasLetterOrDigit(word.word.text) || isJoiner(word.word.text) || word.word.text == kBullet)
      line.words.push_back(std::move(word.word));
  }
  line.dropUnsureEnd(kMinWordConfidence / 100);
  if (line.words.empty() || line.meanConfidence() < kMinLineConfidence / 100) return std::nullopt;
  line.box = line.words.front().box;
  for (const OcrWord& word : line.words) {
    line.box.left = std::min(line.box.left, word.box.left);
    line.box.top = std::min(line.box.top, word.box.top);
    line.box.right = std::max(line.box.right, word.box.right);
    line.box.bottom = std::max(line.box.bottom, word.box.bottom);
  }
  return line;
}

}  // namespace

struct OcrEngine::Tesseract {
  tesseract::TessBaseAPI api;
};

OcrEngine::OcrEngine(std::unique_ptr<Tesseract> tesseract) : tesseract_(std::move(tesseract)) {}
OcrEngine::~OcrEngine() {
  if (tesseract_) tesseract_->api.End();
}

platform::Result<std::unique_ptr<OcrEngine>> OcrEngine::create(const std::string& tessdataPath) {
  // Tesseract's loops ask for many threads; on this thread every parallel region runs serially.
  omp_set_max_active_levels(0);
  auto tesseract = std::make_unique<Tesseract>();
  if (tesseract->api.Init(tessdataPath.empty() ? nullptr : tessdataPath.c_str(), "eng",
                          tesseract::OEM_LSTM_ONLY) != 0) {
    return platform::fail(
        "tesseract", 1,
        "The English OCR model could not be loaded from " +
            (tessdataPath.empty() ? std::string("the default place") : tessdataPath) + ".");
  }
  tesseract->api.SetVariable("debug_file", "/dev/null");
  // The lines are already dark on white; trying them inverted only costs time.
  tesseract->api.SetVariable("tessedit_do_invert", "0");
  tesseract->api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  return std::unique_ptr<OcrEngine>(new OcrEngine(std::move(tesseract)));
}

platform::Result<OcrPage> OcrEngine::read(std::span<const std::uint8_t> encoded) {
  auto size = probeImage(encoded);
  if (!size) return std::unexpected(size.error());
  // A picture larger than the analysis needs is decoded straight at about that size, so a small
  // file of many pixels never costs its full size in memory.
  const double pixels = double(size->width) * size->height;
  const double analysisSide =
      std::max(size->width, size->height) * std::sqrt(std::min(1.0, kAnalysisPixels / pixels));
  auto decoded = platform::decodeImage(
      std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()),
      {.minimumLongSide = pixels > kAnalysisPixels ? int(std::ceil(analysisSide)) : 0});
  if (!decoded) return std::unexpected(decoded.error());
  OcrPage page{size->width, size->height, {}};
  auto analysed = analysisImage(std::move(*decoded));
  if (!analysed) return std::unexpected(analysed.error());
  // Analysed pixels per uploaded pixel.
  const double shrink = double(analysed->pixelWidth) / page.width;

  const screenshot::RgbImage rgb{analysed->pixelWidth, analysed->pixelHeight, analysed->pixels};
  for (const TextBlock& block : screenshot::findTextBlocks(rgb)) {
    const double enlargement = std::clamp(
        double(kReadingGlyphHeight) / std::max(1, block.glyphHeight), 1.0, kMaxEnlargement);
    const LinePlacement placement{block.box,  enlargement, shrink,
                                  page.width, page.height, widenings(block)};
    if (auto line = readLine(tesseract_->api, framedLine(block, placement.widened, enlargement),
                             placement, block.wordGaps, findBullets(block)))
      page.lines.push_back(std::move(*line));
  }
  tesseract_->api.Clear();  // frees the last line's image and results
  return page;
}

}  // namespace lumeno::reader
