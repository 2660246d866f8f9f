// Graphics objects: colours, fonts and bitmaps at the Qt boundary.
//
// Sections:
//   1. Colours — TColor <-> QColor; system colours through a widget's or the application's palette.
//   2. Font faces — the interned face-name table that keeps a TFont small.
//   3. TFont — sizes, conversion to and from QFont.
//   4. TBitmap — an image over QImage, loaded through Qt's image readers.
//
// Call flow: TCanvas (canvas.cpp) → ToQColor / TFont::ToQFont / TBitmap::Image.
#include "calcora/ui/graphics.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "calcora/ui/errors.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Colours
// ---------------------------------------------------------------------------

namespace {

struct SystemColorEntry {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  QRgb fallback;  // used when there is no application (and so no palette) yet
};

// Indexed by the low byte of a system colour (the classic system colour numbers).
constexpr std::array<SystemColorEntry, 25> kSystemColors = {{
    {QPalette::Active, QPalette::Button, 0xC8C8C8},           // 0 scroll bar
    {QPalette::Active, QPalette::Dark, 0x008080},             // 1 background
    {QPalette::Active, QPalette::Highlight, 0x000080},        // 2 active caption
    {QPalette::Active, QPalette::Mid, 0x808080},              // 3 inactive caption
    {QPalette::Active, QPalette::Window, 0xF0F0F0},           // 4 menu
    {QPalette::Active, QPalette::Base, 0xFFFFFF},             // 5 window
    {QPalette::Active, QPalette::Shadow, 0x000000},           // 6 window frame
    {QPalette::Active, QPalette::WindowText, 0x000000},       // 7 menu text
    {QPalette::Active, QPalette::Text, 0x000000},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // 9 caption text
    {QPalette::Active, QPalette::Button, 0xC0C0C0},           // 10 active border
    {QPalette::Active, QPalette::Button, 0xC0C0C0},           // 11 inactive border
    {QPalette::Active, QPalette::Mid, 0x808080},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight, 0x000080},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // 14 highlight text
    {QPalette::Active, QPalette::Button, 0xC0C0C0},           // 15 button face
    {QPalette::Active, QPalette::Dark, 0x808080},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text, 0x808080},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText, 0x000000},       // 18 button text
    {QPalette::Disabled, QPalette::WindowText, 0xC0C0C0},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light, 0xFFFFFF},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow, 0x000000},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight, 0xDFDFDF},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText, 0x000000},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},      // 24 info background
}};

// `palette` null: the application's, or the fallback before there is an application.
QColor SystemColor(std::uint32_t index, const QPalette* palette) {
  if (index >= kSystemColors.size()) return QColor(Qt::black);
  const SystemColorEntry& entry = kSystemColors[index];
  if (palette) return palette->color(entry.group, entry.role);
  if (!qGuiApp) return QColor::fromRgb(entry.fallback);
  return QGuiApplication::palette().color(entry.group, entry.role);
}

QColor Resolved(TColor color, const QPalette* palette) {
  if (color & clSystemBit) return SystemColor(color & 0xFFFFu, palette);
  return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                static_cast<int>((color >> 16) & 0xFFu));
}

}  // namespace

QColor ToQColor(TColor color) { return Resolved(color, nullptr); }
QColor ToQColor(TColor color, const QPalette& palette) { return Resolved(color, &palette); }

TColor FromQColor(const QColor& color) {
  const QRgb rgb = color.rgb();
  return static_cast<TColor>(qRed(rgb)) | (static_cast<TColor>(qGreen(rgb)) << 8) |
         (static_cast<TColor>(qBlue(rgb)) << 16);
}

// ---------------------------------------------------------------------------
// 2. Font faces
// ---------------------------------------------------------------------------

namespace {

// Face names are interned: a sheet holds one font per cell, so a font carries a
// 16-bit face number instead of a string. Number 0 is the application's default
// face, resolved when the font is used (so a font made before the application
// still follows it).
class FaceTable {
 public:
  static FaceTable& Instance() {
    static FaceTable table;
    return table;
  }

  std::uint16_t Intern(const std::string& name) {
    if (name.empty()) return 0;
    std::lock_guard lock(FMutex);
    if (auto it = FIds.find(name); it != FIds.end()) return it->second;
    if (FNames.size() >= 0xFFFF)
      throw EPlatformError("Too many different font names (at most 65535)");
    FNames.push_back(name);
    const auto id = static_cast<std::uint16_t>(FNames.size());  // 1-based
    FIds.emplace(name, id);
    return id;
  }

  std::string Name(std::uint16_t id) {
    std::lock_guard lock(FMutex);
    return FNames[id - 1u];  // a deque never moves its elements; ids only grow
  }

 private:
  std::mutex FMutex;
  std::deque<std::string> FNames;
  std::unordered_map<std::string, std::uint16_t> FIds;
};

QFont ApplicationFont() { return qGuiApp ? QGuiApplication::font() : QFont(); }

// Pixels and points at the 96 pixels per inch the stored sizes assume; half away from zero.
int PointsToPixels(double points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }
int PixelsToPoints(int pixels) {
  return static_cast<int>(std::lround(static_cast<double>(pixels) * 72.0 / 96.0));
}

std::int16_t ClampHeight(long value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// 3. TFont
// ---------------------------------------------------------------------------

TFont::TFont() : FColor(clWindowText), FHeight(-11), FNameId(0) {}  // 8 pt at 96 ppi

std::string TFont::Name() const {
  if (FNameId == 0) return ApplicationFont().family().toStdString();
  return FaceTable::Instance().Name(FNameId);
}

void TFont::SetName(const std::string& name) { FNameId = FaceTable::Instance().Intern(name); }

int TFont::Size() const { return -PixelsToPoints(FHeight); }

void TFont::SetSize(int points) { FHeight = ClampHeight(-PointsToPixels(points)); }

QFont TFont::ToQFont() const {
  QFont font = ApplicationFont();
  if (FNameId != 0) font.setFamily(QString::fromStdString(FaceTable::Instance().Name(FNameId)));
  if (FHeight < 0) {
    font.setPixelSize(-FHeight);
  } else if (FHeight > 0) {
    // A positive height is the whole cell height (ascent + descent): scale the
    // character size down until the cell fits.
    font.setPixelSize(FHeight);
    const int cell = QFontMetrics(font).height();
    if (cell > FHeight) font.setPixelSize(std::max(1, FHeight * FHeight / cell));
  } else {
    // Height 0: the application font's own size, fixed in pixels so that every
    // device measures it alike.
    const int px = font.pixelSize() > 0 ? font.pixelSize() : PointsToPixels(font.pointSizeF());
    font.setPixelSize(std::max(1, px));
  }
  font.setBold((FStyle & fsBold) != 0);
  font.setItalic((FStyle & fsItalic) != 0);
  font.setUnderline((FStyle & fsUnderline) != 0);
  font.setStrikeOut((FStyle & fsStrikeOut) != 0);
  return font;
}

TFont TFont::FromQFont(const QFont& font, TColor color) {
  TFont result;
  result.FColor = color;
  // The default face stays face 0, so the default font survives a round trip unchanged.
  if (font.family() != ApplicationFont().family()) result.SetName(font.family().toStdString());
  if (font.pixelSize() > 0)
    result.FHeight = ClampHeight(-font.pixelSize());
  else if (font.pointSizeF() > 0)
    result.FHeight = ClampHeight(-PointsToPixels(font.pointSizeF()));
  else
    result.FHeight = 0;
  TFontStyles style = 0;
  if (font.bold()) style |= fsBold;
  if (font.italic()) style |= fsItalic;
  if (font.underline()) style |= fsUnderline;
  if (font.strikeOut()) style |= fsStrikeOut;
  result.FStyle = style;
  return result;
}

// ---------------------------------------------------------------------------
// 4. TBitmap
// ---------------------------------------------------------------------------

TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) {}
TBitmap::TBitmap(const TBitmap& other) : FImage(std::make_unique<QImage>(*other.FImage)) {}
TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) *FImage = *other.FImage;
  return *this;
}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FImage->width(); }
int TBitmap::Height() const { return FImage->height(); }
bool TBitmap::Empty() const { return FImage->isNull() || FImage->width() == 0 || FImage->height() == 0; }
const QImage& TBitmap::Image() const { return *FImage; }

void TBitmap::SetImage(const QImage& image) {
  // Kept in the format the raster painter draws fastest: cells are painted often.
  const QImage::Format format =
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  *FImage = image.format() == format ? image : image.convertToFormat(format);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  QImageReader reader(QString::fromStdString(fileName));
  QImage image = reader.read();
  if (image.isNull()) {
    // The bitmap keeps its old picture: a failed load loses nothing.
    throw EInvalidGraphic("Cannot load '" + fileName + "': not a readable image (" +
                          reader.errorString().toStdString() + ")");
  }
  SetImage(image);
}

}  // namespace calcora
