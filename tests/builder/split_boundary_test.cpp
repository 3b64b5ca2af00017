// Where a Sunan or Muwatta row's sanad ends, on the shapes the hand-read sample showed.
#include <gtest/gtest.h>

#include "split_boundary.h"

namespace nb = nurvel::builder;

// Each case gives a sanad and matn split at the wrong point, plus the expected pair after mending.
// The muwatta flag picks the Muwatta rules: the same lead-in ending in "أن" is moved for the
// Muwatta but left alone for the Sunan, where the name after it belongs to the report.
TEST(ChainBoundary, TheSanadEndsWithTheLastNarratorWholeAndNothingOfTheReport) {
  struct Case {
    const char* what;
    bool muwatta;
    const char* sanad;
    const char* matn;
    const char* sanadAfter;
    const char* matnAfter;
  };
  // Several cases have the same text before and after. These show the shapes the mender must not
  // touch, such as a report from the Prophet or a chain with no report.
  const Case cases[] = {
      {"a kunya cut after its first word, and the chain it goes on with", false,
       "حدثنا مخلد بن يزيد، عن أبي نصيرة، عن مولى، لأبي", "بكر الصديق عن أبي بكر الصديق، قال قال رسول الله ما أصر من استغفر",
       "حدثنا مخلد بن يزيد، عن أبي نصيرة، عن مولى، لأبي بكر الصديق عن أبي بكر الصديق، قال", "قال رسول الله ما أصر من استغفر"},
      {"a blessing cut in two", false, "عن أبي سلمة، أنهما صليا خلف أبي هريرة رضى الله", "عنه فلما ركع كبر",
       "عن أبي سلمة، أنهما صليا خلف أبي هريرة رضى الله عنه", "فلما ركع كبر"},
      {"a nisba left in the matn", false, "عن بسر بن سعيد، عن زينب", "الثقفية، أن نبي الله قال أيتكن",
       "عن بسر بن سعيد، عن زينب الثقفية،", "أن نبي الله قال أيتكن"},
      {"the rest of the chain in the matn", false, "حدثنا القعنبي، عن مالك،",
       "عن ابن شهاب، عن أنس بن مالك، أن رسول الله ركب فرسا", "حدثنا القعنبي، عن مالك، عن ابن شهاب، عن أنس بن مالك،",
       "أن رسول الله ركب فرسا"},
      {"the companion with her title in the matn", true, "عن أبيه، عن زينب بنت أبي سلمة،",
       "عن أم سلمة، زوج النبي صلى الله عليه وسلم أن رسول الله قال إنما أنا بشر",
       "عن أبيه، عن زينب بنت أبي سلمة، عن أم سلمة، زوج النبي صلى الله عليه وسلم", "أن رسول الله قال إنما أنا بشر"},
      {"the companion heard by the narrator", false, "أخبرني أبو عبد الله، مولى شداد أنه",
       "سمع أبا هريرة، يقول سمعت رسول الله يقول", "أخبرني أبو عبد الله، مولى شداد أنه سمع أبا هريرة، يقول",
       "سمعت رسول الله يقول"},
      {"an unnamed companion", false, "عن عبد الرحمن بن أبي ليلى،",
       "حدثني رجل، من أصحاب النبي صلى الله عليه وسلم أن رسول الله نهى عن الحجامة",
       "عن عبد الرحمن بن أبي ليلى، حدثني رجل، من أصحاب النبي صلى الله عليه وسلم", "أن رسول الله نهى عن الحجامة"},
      {"a Muwatta lead-in cut after أن", true, "وحدثني عن مالك، عن نافع، أن", "عبد الله بن عمر، كان لا يقنت في شيء من الصلاة",
       "وحدثني عن مالك، عن نافع، أن عبد الله بن عمر،", "كان لا يقنت في شيء من الصلاة"},
      {"the same words in the Sunan: the man after أن is the report's", false, "عن يزيد بن نعيم، عن أبيه، أن",
       "ماعزا، أتى النبي فأقر عنده", "عن يزيد بن نعيم، عن أبيه، أن", "ماعزا، أتى النبي فأقر عنده"},
      {"no name after أن", true, "عن مالك، عن زيد بن أسلم، أن", "تفسير، هذه الآية إذا قمتم إلى الصلاة",
       "عن مالك، عن زيد بن أسلم، أن", "تفسير، هذه الآية إذا قمتم إلى الصلاة"},
      {"the report run into the sanad", false, "حدثنا علي بن مسهر، عن الشيباني، عن عكرمة، قال كانت أم حبيبة",
       "تستحاض فكان زوجها يغشاها", "حدثنا علي بن مسهر، عن الشيباني، عن عكرمة، قال", "كانت أم حبيبة تستحاض فكان زوجها يغشاها"},
      {"the whole report in the sanad", false, "حدثنا أبو خالد، عن أشعث، عن أبي الزبير، عن جابر، قال ليس على خائن قطع", "",
       "حدثنا أبو خالد، عن أشعث، عن أبي الزبير، عن جابر، قال", "ليس على خائن قطع"},
      {"al-Tirmidhi's remark that is a chain without a report stays whole", false,
       "وقد رواه ابن المبارك عن يونس، عن الزهري، عن عروة، عن عائشة، عن النبي صلى الله عليه وسلم", "",
       "وقد رواه ابن المبارك عن يونس، عن الزهري، عن عروة، عن عائشة، عن النبي صلى الله عليه وسلم", ""},
      {"the narrator's note on the companion", false, "عن أبي الجعد الضمري،", "وكانت له صحبة عن النبي قال من ترك ثلاث جمع",
       "عن أبي الجعد الضمري، وكانت له صحبة", "عن النبي قال من ترك ثلاث جمع"},
      {"a report from the Prophet stays whole", false, "عن أبي صالح، عن أبي هريرة،", "عن النبي صلى الله عليه وسلم قال سباب المسلم فسوق",
       "عن أبي صالح، عن أبي هريرة،", "عن النبي صلى الله عليه وسلم قال سباب المسلم فسوق"},
      {"an unnamed wife of the Prophet is no name cut at its comma", false, "عن هنيدة بن خالد، عن امرأته،",
       "عن بعض، أزواج النبي صلى الله عليه وسلم قالت كان", "عن هنيدة بن خالد، عن امرأته،",
       "عن بعض، أزواج النبي صلى الله عليه وسلم قالت كان"},
  };
  // Every case is checked on the sanad, the matn and the changed flag, and the message names the
  // case.
  for (const Case& c : cases) {
    nb::SplitRepair r = nb::mendChainBoundary(c.sanad, c.matn, c.muwatta);
    EXPECT_EQ(r.sanad, c.sanadAfter) << c.what;
    EXPECT_EQ(r.matn, c.matnAfter) << c.what;
    // The flag must be set exactly when the sanad text moves. In every case the matn changes only
    // when the sanad does, so this also covers the matn.
    EXPECT_EQ(r.changed, std::string(c.sanad) != c.sanadAfter) << c.what;
  }
}

// The sanad must run past "علي" both after "بن" and after "عن", up to the "قال:" that follows the
// last narrator.
TEST(ChainBoundary, AliIsANameAfterIbnAndAfterAn) {
  const struct {
    const char* text;
    const char* sanad;
  } cases[] = {
      {"أخبرنا عمرو بن علي، قال: حدثنا يحيى، قال: حدثنا مالك، عن ربيعة، عن حنظلة بن قيس، عن رافع بن خديج، قال: «نهى رسول "
       "الله عن كراء الأرض»",
       "أخبرنا عمرو بن علي، قال: حدثنا يحيى، قال: حدثنا مالك، عن ربيعة، عن حنظلة بن قيس، عن رافع بن خديج، قال:"},
      {"حدثنا قتيبة، حدثنا أبو الأحوص، عن أبي إسحاق، عن الحارث، عن علي، قال: نهاني رسول الله عن خاتم الذهب",
       "حدثنا قتيبة، حدثنا أبو الأحوص، عن أبي إسحاق، عن الحارث، عن علي، قال:"},
  };
  for (const auto& c : cases) {
    // With an empty sanad the whole row goes in as matn, and the function must find the boundary
    // itself. Only the sanad is checked.
    nb::SplitRepair r = nb::repairSanadMatnSplit("", c.text);
    EXPECT_EQ(r.sanad, c.sanad) << c.text;
  }
}
