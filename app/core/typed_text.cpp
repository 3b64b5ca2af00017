#include "core/typed_text.h"

#include <glib.h>

#include <memory>

#include "core/arabic_norm.h"
#include "core/utf8.h"

namespace nurvel {
namespace {

struct LetterMap {
  char32_t from;
  char32_t to;
};

// The letters of the Persian, Urdu and Kurdish keyboards that stand for an Arabic letter in an
// Arabic word. Letters that are sounds of their own (گ, چ, پ, ژ) are not here: they are
// never a slip for an Arabic letter.
constexpr LetterMap kKeyboardLetters[] = {
    {0x06CC, 0x064A},  // ی farsi yeh
    {0x06D0, 0x064A},  // ې
    {0x06D2, 0x064A},  // ے yeh barree
    {0x06D3, 0x0626},  // ۓ
    {0x06A9, 0x0643},  // ک keheh
    {0x06AA, 0x0643},  // ڪ swash kaf
    {0x06D5, 0x0647},  // ە ae
    {0x06C1, 0x0647},  // ہ heh goal
    {0x06BE, 0x0647},  // ھ heh doachashmee
    {0x06C0, 0x0647},  // ۀ heh with yeh above (the Persian ezafe)
    {0x06C2, 0x0647},  // ۂ
    {0x06C3, 0x0629},  // ۃ teh marbuta goal
    {0x0672, 0x0623},  // ٲ
    {0x0673, 0x0625},  // ٳ
    {0x06C6, 0x0648},  // ۆ
    {0x06C7, 0x0648},  // ۇ
    {0x06CB, 0x0648},  // ۋ
};

// Characters that never show and never separate words: pasted with a word, they would cut it
// in two for the folding, which counts every other character as a separator.
bool isInvisible(char32_t cp) {
  return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x200E || cp == 0x200F || cp == 0x061C ||
         cp == 0x00AD || cp == 0x0640 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

char32_t mapLetter(char32_t cp) {
  if (cp >= 0x06F0 && cp <= 0x06F9) return U'0' + (cp - 0x06F0);  // Persian digits
  if (cp == 0x0085) return U' ';
  for (const LetterMap& m : kKeyboardLetters) {
    if (m.from == cp) return m.to;
  }
  return cp;
}

struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};

std::string nfkc(const std::string& valid) {
  std::unique_ptr<gchar, GFreeDeleter> composed(
      g_utf8_normalize(valid.data(), static_cast<gssize>(valid.size()), G_NORMALIZE_NFKC));
  return composed ? std::string(composed.get()) : valid;
}

}  // namespace

std::string mapTypedText(std::string_view text) {
  // Only well-formed UTF-8 reaches GLib, which refuses anything else.
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char d = decodeUtf8(text, pos);
    if (!(d.cp == 0xFFFD && d.length == 1)) valid.append(text.substr(pos, d.length));
    pos += d.length;
  }
  // NFKC first, because presentation forms of the keyboard letters (ﯼ) only become the
  // letters there; and again after, because a mapped letter may compose with the mark after
  // it (ی with a hamza above is ئ once ی is ي), which keeps the mapping idempotent.
  const std::string normal = nfkc(valid);
  std::string out;
  out.reserve(normal.size());
  for (std::size_t pos = 0; pos < normal.size();) {
    const Utf8Char d = decodeUtf8(normal, pos);
    pos += d.length;
    if (isInvisible(d.cp)) continue;
    appendUtf8(out, mapLetter(d.cp));
  }
  return out == normal ? out : nfkc(out);
}

std::string cleanTypedText(std::string_view text) { return trimEcmaWhitespace(mapTypedText(text)); }

}  // namespace nurvel
