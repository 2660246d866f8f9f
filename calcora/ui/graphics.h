// Graphics objects of the windowing layer: colours, fonts, brushes, pens, bitmaps
// and the canvas that draws with them over a QPainter. Each object is a small value:
// copying one copies its settings, and nothing is shared with the copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "calcora/runtime/real.h"
#include "calcora/ui/export.h"

class QPainter;
class QFont;
class QColor;
class QImage;
class QPalette;

namespace calcora {

// A rectangle in pixels; Right and Bottom are exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  int X = 0, Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// 0x00BBGGRR, or a system colour: 0x80000000 | index (resolved through the palette).
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF,
                        clLime = 0x00FF00, clBlue = 0xFF0000, clYellow = 0x00FFFF,
                        clGray = 0x808080, clSilver = 0xC0C0C0, clNavy = 0x800000;
inline constexpr TColor clSystemBit = 0x80000000;
inline constexpr TColor clWindow = clSystemBit | 5, clWindowText = clSystemBit | 8,
                        clBtnFace = clSystemBit | 15, clHighlight = clSystemBit | 13,
                        clHighlightText = clSystemBit | 14, clBtnShadow = clSystemBit | 16,
                        clBtnHighlight = clSystemBit | 20;
inline constexpr TColor clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                        clPurple = 0x800080, clTeal = 0x808000, clFuchsia = 0xFF00FF,
                        clAqua = 0xFFFF00;
inline constexpr TColor clMenu = clSystemBit | 4, clMenuText = clSystemBit | 7,
                        clGrayText = clSystemBit | 17, clBtnText = clSystemBit | 18,
                        cl3DDkShadow = clSystemBit | 21, cl3DLight = clSystemBit | 22,
                        clInfoText = clSystemBit | 23, clInfoBk = clSystemBit | 24;
// The RGB a colour stands for now (system colours through the application's palette).
CALCORA_UI_EXPORT QColor ToQColor(TColor color);
// The RGB a colour stands for on a widget: system colours through `palette` (the
// widget's own, which its style sheet and setPalette have shaped).
CALCORA_UI_EXPORT QColor ToQColor(TColor color, const QPalette& palette);
CALCORA_UI_EXPORT TColor FromQColor(const QColor& color);

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;  // set of TFontStyle bits

// A font's settings. Height in pixels when negative (character height), Size in
// points at 96 pixels per inch. The name is interned, so a font stays small.
class CALCORA_UI_EXPORT TFont {
 public:
  TFont();  // "MS Sans Serif"-like default: the application's default face, 8 pt, window text
  std::string Name() const;  // the face name
  void SetName(const std::string& name);  // any face; an unknown one draws in a fallback
  // Negative: the character height in pixels; positive: the cell height (with leading).
  int Height() const { return FHeight; }
  void SetHeight(int height) { FHeight = static_cast<std::int16_t>(height); }
  int Size() const;  // points at 96 pixels per inch, from Height
  void SetSize(int points);  // sets Height to the matching negative pixel height
  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles style) { FStyle = style; }
  void Assign(const TFont& other) { *this = other; }  // copies every setting

  // The Qt font with these settings (the colour is not part of it).
  QFont ToQFont() const;
  // A font with the settings of `font` and the given colour.
  static TFont FromQFont(const QFont& font, TColor color = clWindowText);
  friend bool operator==(const TFont&, const TFont&) = default;

 private:
  TColor FColor;
  std::int16_t FHeight;
  std::uint16_t FNameId;
  TFontStyles FStyle = 0;
};

enum TBrushStyle : std::uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal,
                                  bsBDiagonal, bsCross, bsDiagCross };

class CALCORA_UI_EXPORT TBrush {
 public:
  TColor Color = clWindow;
  TBrushStyle Style = bsSolid;  // bsClear fills nothing; the hatches draw over the background
  void Assign(const TBrush& other) { *this = other; }  // copies every setting
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear,
                                psInsideFrame };

class CALCORA_UI_EXPORT TPen {
 public:
  TColor Color = clBlack;
  int Width = 1;  // pixels
  TPenStyle Style = psSolid;  // psClear draws nothing
  void Assign(const TPen& other) { *this = other; }  // copies every setting
  friend bool operator==(const TPen&, const TPen&) = default;
};

// A picture. Loading goes through Qt's image readers (BMP, PNG, ...); a file that is
// not a readable image raises EInvalidGraphic with a message naming the file.
class CALCORA_UI_EXPORT TBitmap {
 public:
  TBitmap();  // empty: 0 x 0
  TBitmap(const TBitmap& other);  // a copy of the picture
  TBitmap& operator=(const TBitmap& other);
  ~TBitmap();
  int Width() const;   // pixels; 0 when empty
  int Height() const;
  bool Empty() const;  // no picture
  // Replaces the picture with the file's; raises EInvalidGraphic (and keeps the old
  // picture) for a file that is missing or not a readable image.
  void LoadFromFile(const std::string& fileName);
  void Assign(const TBitmap& other) { *this = other; }  // copies the picture
  const QImage& Image() const;  // a null image when empty
  void SetImage(const QImage& image);  // copies `image`

 private:
  std::unique_ptr<QImage> FImage;
};

class EInvalidGraphic;  // declared in ui/errors.h

// Draws with a brush, a pen and a font over a QPainter that the owner binds for the
// time of a paint. Outside a paint (no painter bound) drawing calls do nothing, and
// text measurement still works.
class CALCORA_UI_EXPORT TCanvas {
 public:
  TCanvas();  // bound to no painter
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush Brush;
  TPen Pen;
  TFont Font;

  void FillRect(const TRect& rect);                 // with Brush
  // Text with its box's top-left corner at (x, y), in Font, clipped to `clip`. Unless
  // the brush is clear, the clip is first filled with the brush colour (opaque text).
  void TextRect(const TRect& clip, int x, int y, const std::string& text);
  // Text at (x, y) on the brush colour (unless clear); the pen position moves past it.
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text);           // with Font
  int TextHeight(const std::string& text);  // the font's line height
  void MoveTo(int x, int y);                // the pen position LineTo starts from
  void LineTo(int x, int y);                        // with Pen; leaves out its end point
  void Draw(int x, int y, const TBitmap& bitmap);   // natural size
  void StretchDraw(const TRect& rect, const TBitmap& bitmap);  // scaled to fill `rect`
  void FrameFocusRect(const TRect& rect);  // the dotted focus frame on `rect`

  // Binding to a painter for one paint; the grid does this around its paint. System
  // colours resolve through `palette` (the painted widget's) when given, else through
  // the application's; the palette must outlive the binding.
  void Begin(QPainter* painter, const QPalette* palette = nullptr);
  void End();
  QPainter* Painter() const { return FPainter; }
  // The RGB `color` stands for on this canvas now.
  QColor Resolve(TColor color) const;

 private:
  struct Cache;
  QPainter* FPainter = nullptr;
  const QPalette* FPalette = nullptr;
  TPoint FPenPos;
  std::unique_ptr<Cache> FCache;  // fonts, pens and laid-out texts, so measuring and drawing stay cheap
};

}  // namespace calcora
