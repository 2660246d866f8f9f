// LatinGlyphs: Latin text laid out as glyphs for the canvas, the shaper asked once per
// character and pair of neighbours instead of once per text.
//
// Shaping a short text costs Qt more than drawing it, and a grid measures and draws
// each cell's text several times per paint. For text whose characters all lie below
// U+0300 and are all in the font's own face, the shaper's work comes down to each
// glyph's own advance plus one adjustment per pair of neighbours (kerning), within the
// script of the run: Latin when the text holds a letter, else Common (a font may kern
// digits differently in the two). So each character and each neighbouring pair is put
// to Qt's shaper once, in the script it meets, and the answer is kept: the glyphs and
// positions drawn and the width measured are the shaper's own. A pair the shaper turns
// into other glyphs (a ligature such as "fi") or moves otherwise than by kerning leaves
// every text holding it to the shaper, as does a text with any other character.
// Against a font whose shaping reaches over three or more characters (contextual
// alternates), the first texts laid out for a font are also compared with the shaper
// whole; one that differs leaves that font to the shaper for good.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace calcora {

inline constexpr char32_t kLatinEnd = 0x300;  // combining marks start here

// One text laid out as glyphs of one raw font, at positions from the start of its baseline.
struct GlyphLine {
  std::vector<quint32> glyphs;
  std::vector<QPointF> positions;
  int width = 0;  // the advance, rounded as QFontMetrics rounds it
};

// The layout of one font; kept by the canvas per font.
class LatinGlyphs {
 public:
  explicit LatinGlyphs(const QFont& font)
      : FFont(font), FMetrics(font), FRaw(QRawFont::fromFont(font)), FUsable(FRaw.isValid()) {}

  const QRawFont& RawFont() const { return FRaw; }

  // Lays out UTF-8 `text` into `line`; false when the text needs the shaper.
  bool Layout(std::string_view text, GlyphLine& line);

 private:
  struct CharInfo {
    quint32 glyph = 0;
    int advance = 0;  // 26.6
    enum : std::uint8_t { Unknown, Usable, Refused } state = Unknown;
    bool latin = false;  // else Common
  };
  struct Shaped {  // what the shaper made of a text, in 26.6
    std::vector<quint32> glyphs;
    std::vector<int> x;
    int width = 0;
  };
  static constexpr int kRefused = std::numeric_limits<int>::min();
  static constexpr std::size_t kMaxPairs = 1 << 16;  // then the answers are learnt afresh

  // The character's glyph and advance in the raw font; null when it is not in the face
  // or belongs to a script other than Latin and Common.
  const CharInfo* Char(char32_t c);

  // How far the shaper moves b from where a's own advance would put it (b == 0: a alone,
  // where only its glyph and advance are checked); nullopt when the pair needs the shaper.
  std::optional<int> Adjustment(char32_t a, char32_t b, bool latinRun);

  int Probe(char32_t a, char32_t b, bool latinRun) const;

  // The shaper's glyphs for `text`: one run of the primary face on one baseline, or nullopt.
  std::optional<Shaped> Shape(const QString& text) const;

  bool SameAsShaper(const GlyphLine& line, int width) const;

  QFont FFont;
  QFontMetricsF FMetrics;
  QRawFont FRaw;
  bool FUsable;
  int FToVerify = 64;  // texts of three or more characters still to compare whole
  std::array<CharInfo, kLatinEnd> FChars{};
  std::unordered_map<std::uint32_t, int> FAnswers;  // (a, b, script) → adjustment or kRefused
  std::vector<char32_t> FText;                       // the text being laid out
};

}  // namespace calcora
