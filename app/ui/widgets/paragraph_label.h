#pragma once
// A wrapping label for long paragraphs (a hadith's matn and sanad). A plain wrapping Gtk::Label
// answers "how wide would you like to be" by laying its whole text out several times (unwrapped,
// wrapped as narrow as possible, and a search for a pleasant width); with Arabic in Amiri that
// costs tens of milliseconds for one long hadith, and a list of sixty cards asks sixty times.
// Paragraphs always take the width their column gives them, so this label answers the width
// question from its length alone and only lays the text out for the width it really gets.
#include <gtkmm/label.h>

namespace nurvel::ui {

class ParagraphLabel : public Gtk::Label {
 public:
  ParagraphLabel();

  // The width request: a narrow minimum (a couple of letters) and, as natural width, an estimate
  // of the unwrapped text's width. Neither lays the text out.
  int estimatedNaturalWidth() const;
  int minimumWidth() const;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  double fontPx() const;
};

}  // namespace nurvel::ui
