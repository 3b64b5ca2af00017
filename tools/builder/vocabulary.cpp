#include "vocabulary.h"

#include <algorithm>
#include <stdexcept>

#include "core/arabic_norm.h"

namespace nurvel::builder::vocab {

WordList::WordList(const char* name, std::initializer_list<const char*> words) : name_(name) {
  for (const char* w : words) words_.emplace_back(w);
  sorted_ = words_;
  std::sort(sorted_.begin(), sorted_.end());
}

bool WordList::contains(std::string_view word) const {
  return std::binary_search(sorted_.begin(), sorted_.end(), word, [](std::string_view a, std::string_view b) { return a < b; });
}

// ---- Taqrib and Tahdhib ---------------------------------------------------------------

// Book sigla as Ibn Hajar gives them at the end of an entry: the six books (خ م د ت س ق,
// ع = all six, 4 = the four Sunan) and the minor works of their authors (خت, بخ, عخ, ...).
const WordList& taqribSigla() {
  static const WordList k("taqribSigla", {
      "خ", "م", "د", "ت", "س", "ق", "ع", "4", "خت", "بخ", "عخ", "ر", "ي", "ز", "مق", "مد", "قد",
      "خد", "ف", "صد", "ل", "كد", "تم", "عس", "فق", "سي", "كن", "ص", "مت", "سق"});
  return k;
}

// Tahdhib's entry heads carry the same sigla and a few more ("تمييز": a namesake kept apart).
const WordList& tahdhibSigla() {
  static const WordList k("tahdhibSigla", {
      "خ", "م", "د", "ت", "س", "ق", "ع", "4", "خت", "بخ", "عخ", "ر", "ي", "ز", "مق", "مد", "قد",
      "خد", "ف", "صد", "ل", "كد", "تم", "عس", "فق", "سي", "كن", "ص", "مت", "سق", "قت", "مس",
      "تمييز"});
  return k;
}

// Words that open a vocalisation note ("بضم النون", "بفتح المهملة وسكون الواو", "مصغرا")
// Ibn Hajar puts inside a name to fix its reading; : 'Abd alone.
const WordList& noteOpeners() {
  static const WordList k("noteOpeners", {
      "بضم", "بفتح", "بكسر", "بالضم", "بالفتح", "بالكسر", "بسكون", "بالتصغير", "مصغر", "مصغرا",
      "بالتشديد", "بالتخفيف", "بالمعجمه", "بالمهمله", "بالموحده", "بالتحتانيه", "بالفوقانيه",
      "بالمثلثه", "بالنون", "بالجيم", "بالقاف", "بالزاي", "بالراء", "بالمد", "بالقصر", "باسم",
      "بمعجمه", "بمهمله", "بموحده", "بنون", "بتحتانيه", "بفوقانيه", "بمثلثه", "بزاي", "بجيم",
      "بقاف", "بالياء", "بالواو", "بالهمز", "بالهاء", "بالدال", "بالذال", "بالحاء", "بالخاء",
      "بالسين", "بالشين", "بالصاد", "بالضاد", "بالطاء", "بالظاء", "بالعين", "بالغين", "بالفاء",
      "بالكاف", "باللام", "بالميم", "بالالف", "بمهملتين", "بمعجمتين", "بالمهملتين", "بالمعجمتين",
      "مثقلا", "مخففا", "مكبرا", "بغير", "بلا", "بتشديد", "بتخفيف"});
  return k;
}

// Words with the article that belong to a note (letter names, vowel names, "the first").
const WordList& noteArticleWords() {
  static const WordList k("noteArticleWords", {
      "المهمله", "المعجمه", "الموحده", "التحتانيه", "الفوقانيه", "المثلثه", "النون", "الراء",
      "الزاي", "الميم", "الهمزه", "الياء", "الواو", "الالف", "الكاف", "اللام", "القاف", "الفاء",
      "العين", "الغين", "الصاد", "الضاد", "الطاء", "الظاء", "الدال", "الذال", "الحاء", "الخاء",
      "السين", "الشين", "الجيم", "الباء", "التاء", "الثاء", "الاول", "الثاني", "الثالث", "الاخر",
      "المد", "القصر", "التصغير", "التشديد", "التخفيف", "الضم", "الفتح", "الكسر", "السكون",
      "المعجمتين", "المهملتين", "الموحدتين", "التحتانيتين", "الحيوان", "المعروف", "الموحدتين",
      "المثناه", "الفوقيه", "التحتيه", "الهاء", "اللفظ", "المشدده", "المخففه", "الساكنه",
      "المفتوحه", "المكسوره", "المضمومه"});
  return k;
}

// The vocabulary of the notes without the particles glued to it: letter names (also in the
// dual, "بجيمين"), the dots and their count, vowels and their states, positions in the word.
const WordList& noteVocabulary() {
  static const WordList k("noteVocabulary", {
      "الف", "همزه", "همز", "باء", "تاء", "ثاء", "جيم", "حاء", "خاء", "دال", "ذال", "راء", "زاي",
      "زاء", "سين", "شين", "صاد", "ضاد", "طاء", "ظاء", "عين", "غين", "فاء", "قاف", "كاف", "لام",
      "ميم", "نون", "هاء", "واو", "ياء", "موحده", "موحدتين", "مثناه", "مثناتين", "فوقانيه",
      "فوقانيتين", "فوقيه", "تحتانيه", "تحتانيتين", "تحتيه", "مثلثه", "مثلثتين", "مهمله",
      "مهملتين", "مهملات", "معجمه", "معجمتين", "معجمات", "منقوطه", "ضم", "فتح", "كسر", "سكون",
      "تشديد", "تخفيف", "تصغير", "مد", "قصر", "ضمه", "فتحه", "كسره", "ساكنه", "ساكن", "مفتوحه",
      "مفتوح", "مكسوره", "مكسور", "مضمومه", "مضموم", "مشدده", "مشدد", "مخففه", "مخفف", "خفيفه",
      "خفيف", "ثقيله", "ثقيل", "مثقله", "مثقل", "مصغر", "مصغرا", "مكبر", "مكبرا", "ممدود",
      "ممدوده", "مقصور", "مثقلا", "مخففا", "اول", "اوله", "ثاني", "ثانيه", "ثالث", "ثالثه", "اخر",
      "اخره", "بعدها", "بعده", "قبلها", "قبله", "بينهما", "حرف", "حرفين", "مفتوحتين", "مكسورتين",
      "مضمومتين", "ساكنتين", "مشددتين", "ثم", "مع", "بعد", "كذلك", "تحت", "فوق", "نقطه", "نقطتين",
      "المهمله", "معجمتان", "مهملتان", "الحروف", "اخري", "خفيفتين", "مشدده", "المثناه", "مثناتان",
      "بجيمين", "وفاءين", "ونونين", "فاءين", "نونين", "راءين", "جيمين", "ياين", "زايين", "صادين",
      "سينين", "شينين", "عينين", "ميمين", "لامين", "واوين", "هاءين", "قافين", "كافين", "دالين",
      "ذالين", "تاءين", "باءين", "حاءين", "خاءين", "طاءين", "ظاءين", "اولي", "اخيره", "ثانيه",
      "تثقيل", "تقديم", "تاخير", "زياده", "بدل", "ابدال", "فتحات", "ضمات", "كسرات", "فتحتين",
      "ضمتين", "كسرتين", "تكرير", "مكرره", "ضمها", "فتحها", "كسرها", "سكونها", "اسم", "ابيه",
      "ساكنتين", "مفتوحات", "مهمله", "نقط", "اولها", "اخرها", "مهموزه", "مفتوحا", "مكسورا",
      "مضموما", "الفين", "طرفيه", "مماله", "قتح", "الذي", "لكن", "اضافه"});
  return k;
}

// Note words that open a note standing alone ("مصغرا", "كذلك", "آخره معجمة").
const WordList& noteWordsAlone() {
  static const WordList k("noteWordsAlone", {
      "مصغرا", "مصغر", "مكبرا", "مثقلا", "مخففا", "كذلك", "اخره", "اوله", "بوزن", "وزن", "بلفظ",
      "تصغير", "اولها", "اخرها"});
  return k;
}

// Words that end a note: the name goes on ("بن", "أبو", "مولى", "يكنى" ...).
const WordList& noteEnders() {
  static const WordList k("noteEnders", {
      "بن", "بنت", "ابن", "ابو", "ابي", "ابا", "ام", "مولي", "مولاهم", "نزيل", "يكني", "ويقال",
      "يقال", "المعروف", "ويعرف", "يعرف", "لقبه", "يلقب", "الملقب", "صاحب", "قاضي", "اخو", "اخي",
      "والد", "ابوه", "جد", "حفيد", "امير"});
  return k;
}

// Words of a Tahdhib entry that say nothing of who the man is (for comparing names).
const WordList& tahdhibPlainWords() {
  static const WordList k("tahdhibPlainWords", {
      "بن", "بنت", "ابو", "ام", "مولي", "مولاهم", "ويقال", "يقال", "وقيل", "قيل", "نزيل", "من",
      "في", "عن", "هو", "ثم", "اخو", "صاحب", "الله", "عبد", "وهو", "اسمه", "روي", "ابن", "سكن",
      "وكان", "كان", "يكني", "الي", "علي", "ولد", "وعنه", "قال", "النبي", "رسول"});
  return k;
}

// Words between a cross reference and the name it points to ("X صوابه Y", "X هو Y").
const WordList& aliasSeparators() {
  static const WordList k("aliasSeparators", {
      "هو", "هي", "صوابه", "تقدم", "ياتي", "سياتي", "وهو"});
  return k;
}

// Words after "يعرف بـ" that begin no name: "ويعرف بدار أم سلمة" says where he is known
// from, not what he is called.
const WordList& shuhraNonNames() {
  static const WordList k("shuhraNonNames", {"دار", "بيت", "مسجد", "سوق", "درب"});
  return k;
}

// ---- Chains -----------------------------------------------------------------------------

// Transmission words with the first person: the compiler's own teacher follows.
const WordList& firstPersonVerbs() {
  static const WordList k("firstPersonVerbs", {
      "حدثنا", "حدثني", "اخبرنا", "اخبرني", "انبانا", "انباني", "سمعت", "ثنا", "حدثناه", "حدثنيه",
      "اخبرناه", "اخبرنيه"});
  return k;
}

// Words between the names that carry no narrator ("جميعا عن", "قالا حدثنا"); "جميعًا" folds
// without its alif; "قال إسحاق أخبرنا وقال الآخرون حدثنا": the others of the joint teachers.
const WordList& joinWords() {
  static const WordList k("joinWords", {
      "جميعا", "كلاهما", "كلهم", "جميعهم", "كلاهم", "ايضا", "كلتاهما", "قالا", "قالوا", "يعنيان",
      "فيما", "قرات", "قري", "وانا", "اسمع", "كتب", "الي", "الينا", "واسناده", "جميع",
      "كان", "وكان", "الاخرون", "الاخران", "الاخر", "الاخرين", "الباقون", "كل", "هولاء"});
  return k;
}

const std::vector<std::vector<std::string>>& compilerRemarkKunyas() {
  static const std::vector<std::vector<std::string>> k = {
      {"ابو", "داود"}, {"ابو", "عيسي"}, {"ابو", "عبد", "الرحمن"}, {"ابو", "عبد", "الله"}};
  return k;
}

// A chain that ends with one of these continues another chain (of this hadith or the one
// before it) from the last narrator named.
const WordList& followUpWords() {
  static const WordList k("followUpWords", {
      "نحوه", "مثله", "بمثله", "بنحوه", "بمعناه", "بمثل", "بنحو", "باسناده", "باسنادهما",
      "باسنادهم", "باسناد", "بهذا", "بذلك", "نحو", "مثل", "بهذه", "بمعني", "بالاسناد", "الاسناد",
      "الاسنادين", "بالاسنادين", "بهذين", "المعني", "وبمعناه", "معناه", "وساق", "فذكر", "وذكر",
      "بقصته", "حديث", "الحديث"});
  return k;
}

// Words that stand for a narrator without naming him.
const WordList& unnamedWords() {
  static const WordList k("unnamedWords", {
      "رجل", "رجلا", "امراه", "شيخ", "بعض", "عمه", "عمي", "امه", "امي", "خاله", "خالي", "اخيه",
      "اخي", "اخته", "عمته", "جدته", "مولاه", "مولاي", "مولاته", "فلان", "غيره", "غير", "اهل",
      "اصحابه", "اصحابنا", "رجال", "ناس", "ناسا", "الثقه", "من", "عمتي", "جدتي", "زوجته", "ابنه",
      "ابنته",
      // A woman's kin ("حبابة ابنة عجلان عن أمها").
      "امها", "عمها", "عمتها", "خالها", "خالتها", "اخيها", "اختها", "جدتها", "مولاتها", "زوجها"});
  return k;
}

// Ibn Hajar's closing section heads each unnamed narrator by the man who reports from him
// ("عبد الرحمن بن أبي بكرة الثقفي عن أمه اسمها هولة"): the words after "عن" that say so ...
const WordList& unnamedRelatives() {
  static const WordList k("unnamedRelatives", {
      "رجل", "امراه", "ابيه", "امه", "عمه", "عمته", "جده", "جدته", "خاله", "خالته", "اخيه", "اخته", "بعض",
      "ازواج", "رجال", "شيخ", "مصدق", "مولاه", "مولاته", "ابنه", "بنت", "جار", "جاره"});
  return k;
}

// ... and the remarks on a man's reports before which such an "عن" is no heading ("ورجح
// الخطيب أن روايته عن أبيه").
const WordList& reportRemarks() {
  static const WordList k("reportRemarks", {
      "روايه", "روايته", "قيل", "وقيل", "يقال", "ويقال", "هو", "حديثه", "رجح", "ورجح"});
  return k;
}

// The ordinals that open the numbered lists of a bab in Riyad al-Salihin ("الثالث: عن ...").
const WordList& ordinals() {
  static const WordList k("ordinals", {
      "الاول", "الثاني", "الثالث", "الرابع", "الخامس", "السادس", "السابع", "الثامن", "التاسع", "العاشر"});
  return k;
}

// ---- Names the chains use, by Taqrib numbers ----------------------------------------------

// Family chains that scholars read against the letter. "عمرو بن شعيب عن أبيه عن جده": the
// grandfather is Shu'ayb's, 'Abd Allah b. 'Amr b. al-'As, the companion who brought Shu'ayb
// up, not 'Amr's grandfather Muhammad. By Taqrib numbers: the son, the grandfather meant.
// (Bahz b. Hakim's "عن أبيه عن جده" is read as written: Hakim, then Mu'awiya b. Hayda.)
const std::vector<FamilyReading>& familyReadings() {
  static const std::vector<FamilyReading> v = {
      {5050, 3499},  // عمرو بن شعيب -> عبد الله بن عمرو بن العاص
  };
  return v;
}


// Names that, said alone in a chain of the two Sahihs, mean one man by the usage of the
// muhaddithun ("إذا أطلق ابن عمر فهو عبد الله"). Used only when the chain leaves that man among
// the candidates and no link of the corpus speaks for another.
const std::vector<FamousName>& famousNames() {
  static const std::vector<FamousName> v = {
      {"بن عمر", "عبد الله بن عمر بن الخطاب"},
      {"بن عباس", "عبد الله بن عباس بن عبد المطلب"},
      {"بن مسعود", "عبد الله بن مسعود بن غافل"},
      {"بن الزبير", "عبد الله بن الزبير بن العوام"},
      {"بن عمرو", "عبد الله بن عمرو بن العاص"},
      {"بن شهاب", "محمد بن مسلم بن عبيد الله بن عبد الله بن شهاب"},
      {"الزهري", "محمد بن مسلم بن عبيد الله بن عبد الله بن شهاب"},
      {"بن جريج", "عبد الملك بن عبد العزيز بن جريج"},
      {"بن عيينه", "سفيان بن عيينه"},
      {"بن وهب", "عبد الله بن وهب بن مسلم"},
      {"بن المبارك", "عبد الله بن المبارك"},
      {"بن ابو ذيب", "محمد بن عبد الرحمن بن المغيره بن الحارث بن ابي ذيب"},
      {"بن عون", "عبد الله بن عون بن ارطبان"},
      {"بن سيرين", "محمد بن سيرين"},
      {"بن ابو مليكه", "عبد الله بن عبيد الله بن عبد الله بن ابي مليكه"},
      {"بن المنكدر", "محمد بن المنكدر"},
      {"بن عليه", "اسماعيل بن ابراهيم بن مقسم"},
      {"بن المثني", "محمد بن المثني بن عبيد"},
      {"بن بشار", "محمد بن بشار بن عثمان"},
      {"بن اسحاق", "محمد بن اسحاق بن يسار"},
      {"بن عجلان", "محمد بن عجلان"},
      {"بن ابو عدي", "محمد بن ابراهيم بن ابي عدي"},
      {"بن ابو زايده", "يحيي بن زكريا بن ابي زايده"},
      {"بن ابو نجيح", "عبد الله بن ابي نجيح"},
      {"بن طاوس", "عبد الله بن طاوس"},
      {"بن المسيب", "سعيد بن المسيب"},
      {"بن فضيل", "محمد بن فضيل بن غزوان"},
      {"بن ادريس", "عبد الله بن ادريس بن يزيد"},
      {"بن مهدي", "عبد الرحمن بن مهدي"},
      {"بن ابو اوفي", "عبد الله بن ابي اوفي"},
      {"بن بريده", "عبد الله بن بريده"},
      {"الاعمش", "سليمان بن مهران"},
      {"الثوري", "سفيان بن سعيد بن مسروق"},
      {"شعبه", "شعبه بن الحجاج"},
      {"مالك", "مالك بن انس بن مالك"},
      {"الليث", "الليث بن سعد"},
      {"معمر", "معمر بن راشد"},
      {"قتاده", "قتاده بن دعامه"},
      {"عروه", "عروه بن الزبير بن العوام"},
      {"مجاهد", "مجاهد بن جبر"},
      {"نافع", "نافع ابو عبد الله المدني مولي بن عمر"},
      {"عايشه", "عايشه بنت ابي بكر"},
      {"انس", "انس بن مالك بن النضر"},
      {"انس بن مالك", "انس بن مالك بن النضر"},
      {"جابر", "جابر بن عبد الله بن عمرو بن حرام"},
      {"ابو هريره", "ابو هريره"},
      {"ابو سلمه", "ابو سلمه بن عبد الرحمن بن عوف"},
      {"ابو موسي", "عبد الله بن قيس بن سليم"},
      {"ابو معاويه", "محمد بن خازم"},
      {"ابو عوانه", "وضاح اليشكري"},
      {"ابو اسامه", "حماد بن اسامه"},
      {"ابو الزناد", "عبد الله بن ذكوان"},
      {"الاعرج", "عبد الرحمن بن هرمز"},
      {"ابو اليمان", "الحكم بن نافع"},
      {"ابو نعيم", "الفضل بن دكين"},
      {"ابو عاصم", "الضحاك بن مخلد"},
      {"ابو الوليد", "هشام بن عبد الملك الباهلي"},
      {"وكيع", "وكيع بن الجراح"},
      {"ابو ذر", "ابو ذر الغفاري"},
      {"ابو بكره", "نفيع بن الحارث"},
      {"عمر", "عمر بن الخطاب"},
      {"علي", "علي بن ابي طالب"},
      {"عثمان", "عثمان بن عفان"},
      {"ام سلمه", "هند بنت ابي اميه"},
      {"حفصه", "حفصه بنت عمر"},
      {"ميمونه", "ميمونه بنت الحارث"},
      {"ابو سعيد", "سعد بن مالك بن سنان"},
      {"ابو قتاده", "ابو قتاده الانصاري"},
      {"ابو ايوب", "خالد بن زيد بن كليب"},
      {"ابو الدرداء", "عويمر بن زيد"},
      {"ابو مسعود", "عقبه بن عمرو بن ثعلبه"},
      {"سهل بن سعد", "سهل بن سعد بن مالك"},
      {"ابو الزبير", "محمد بن مسلم بن تدرس"},
      {"ابو اسحاق", "عمرو بن عبد الله بن عبيد"},
      {"ابو حازم", "سلمه بن دينار"},
      {"ابو بكر بن ابو شيبه", "عبد الله بن محمد بن ابي شيبه"},
      {"بن الهاد", "يزيد بن عبد الله بن اسامه بن الهاد"},
  };
  return v;
}


// al-Bukhari's "حدثنا محمد" names several of his teachers; which one, the man he reports
// from tells: from 'Abda, Abu Mu'awiya, Ibn Fudayl and Makhlad b. Yazid it is Muhammad b.
// Salam al-Paykandi, from 'Abd Allah (Ibn al-Mubarak) Muhammad b. Muqatil.
// ... and while that teacher is still open, the words that name him: "حدثنا محمد أخبرنا
// عبد الله" is Muhammad b. Muqatil from Ibn al-Mubarak, "حدثنا أحمد بن محمد أخبرنا عبد
// الله" Ahmad b. Muhammad Mardawayh from him.
const std::vector<UsageBySaid>& usagesBySaid() {
  static const std::vector<UsageBySaid> v = {
      {1, "محمد", "عبد الله", 6318},
      {1, "احمد بن محمد", "عبد الله", 100},
      {6, "محمد بن منصور", "سفيان", 6325},  // al-Nasa'i's: al-Jawwaz from Ibn 'Uyayna
  };
  return v;
}

const std::vector<UsageByTeacher>& usagesByTeacher() {
  static const std::vector<UsageByTeacher> v = {
      {1, "محمد", 4269, 5945}, {1, "محمد", 5841, 5945}, {1, "محمد", 6227, 5945},
      {1, "محمد", 6540, 5945}, {1, "محمد", 3570, 6318},
      // Collection 0: in any chain, at any level. "يونس" reporting from al-Zuhri is Yunus b.
      // Yazid al-Ayli, his companion; Yunus b. Muhammad al-Baghdadi was born after he died.
      {0, "يونس", 6296, 7919},
  };
  return v;
}


// How particular students name particular teachers, by Taqrib numbers. A name that means
// several men in general means one under a given student: al-Humaydi's "سفيان" is Ibn
// 'Uyayna (he never met al-Thawri), al-Firyabi's is al-Thawri; al-Bukhari's "علي بن عبد
// الله" is Ibn al-Madini; Muslim's "ابن نمير" is Muhammad b. 'Abd Allah b. Numayr, his
// father being Muslim's teachers' teacher. Student 1 and 2 stand for the compilers of
// al-Bukhari and Muslim.
const std::vector<Usage>& usages() {
  static const std::vector<Usage> v = {
      // al-Bukhari's own teachers.
      {1, "علي بن عبد الله", 4760},
      {1, "عبد الله بن محمد", 3585},
      {1, "ابو النعمان", 6226},
      {1, "حجاج", 1137},
      {1, "اسماعيل", 460},  // Isma'il b. Abi Uways
      // Muslim's own teachers.
      {2, "بن نمير", 6053},
      {2, "بن ابو عمر", 6391},
      {2, "محمد بن حاتم", 5793},
      {2, "عثمان بن ابو شيبه", 4513},
      {2, "جرير", 916},
      // Sulayman al-Taymi's Asma' bint Yazid is the Basran woman of the sixth tabaqa, not the
      // Companion: "عن ابن عم لها يقال له أنس عن ابن عباس".
      {2575, "اسماء بنت يزيد", 8533},
      // Sufyan: students born after al-Thawri's death, or who heard Ibn 'Uyayna alone.
      {3320, "سفيان", 2451},  // al-Humaydi
      {4760, "سفيان", 2451},  // 'Ali b. al-Madini
      {6391, "سفيان", 2451},  // Ibn Abi 'Umar
      {5106, "سفيان", 2451},  // 'Amr al-Naqid
      {2042, "سفيان", 2451},  // Zuhayr b. Harb
      {3575, "سفيان", 2451},  // Abu Bakr b. Abi Shayba
      {5522, "سفيان", 2451},  // Qutayba
      {332, "سفيان", 2451},   // Ishaq b. Rahawayh
      // ... and those whose "سفيان" is al-Thawri.
      {6415, "سفيان", 2445},  // al-Firyabi
      {5401, "سفيان", 2445},  // Abu Nu'aym
      {5513, "سفيان", 2445},  // Qabisa
      {6252, "سفيان", 2445},  // Muhammad b. Kathir al-'Abdi
      {7414, "سفيان", 2445},  // Waki'
      {4018, "سفيان", 2445},  // Ibn Mahdi
      {7557, "سفيان", 2445},  // Yahya al-Qattan
      // Ibn Mas'ud's Kufan students call him "عبد الله".
      {2816, "عبد الله", 3613}, {4681, "عبد الله", 3613}, {509, "عبد الله", 3613},  {6601, "عبد الله", 3613},
      {5048, "عبد الله", 3613}, {5218, "عبد الله", 3613}, {2008, "عبد الله", 3613}, {4043, "عبد الله", 3613},
      {3341, "عبد الله", 3613}, {7316, "عبد الله", 3613}, {4412, "عبد الله", 3613}, {8231, "عبد الله", 3613},
      {5122, "عبد الله", 3613}, {5566, "عبد الله", 3613},
      // al-Zuhri's "عبيد الله" is Ibn 'Abd Allah b. 'Utba.
      {6296, "عبيد الله", 4309}, {6296, "عبيد الله بن عبد الله", 4309},
      // ... and that of these Kufans and Basrans is 'Ubayd Allah b. 'Umar al-'Umari.
      {7557, "عبيد الله", 4324}, {3668, "عبيد الله", 4324}, {1487, "عبيد الله", 4324}, {4269, "عبيد الله", 4324},
      {1619, "عبيد الله", 4324}, {703, "عبيد الله", 4324},  {5341, "عبيد الله", 4324}, {5756, "عبيد الله", 4324},
      {3307, "عبيد الله", 4324},
      // 'Abd Allah of the Merv students is Ibn al-Mubarak.
      {3465, "عبد الله", 3570},  // 'Abdan
      {1077, "عبد الله", 3570},  // Hibban b. Musa
      {6318, "عبد الله", 3570},  // Muhammad b. Muqatil al-Marwazi
      {2699, "عبد الله", 3570},  // Suwayd b. Nasr
      {701, "عبد الله", 3570},   // Bishr b. Muhammad
      {6598, "يحيي", 7557},      // Musaddad: Yahya al-Qattan
      {100, "عبد الله", 3570},   // Mardawayh: Ibn al-Mubarak
      {7086, "عبد الله", 3490},  // Nafi': his master Ibn 'Umar
      {7713, "سعيد", 2365},      // Yazid b. Zuray': Ibn Abi 'Aruba
      {5754, "محمد بن جعفر", 5787}, {6264, "محمد بن جعفر", 5787},  // Ghundar
      // Bundar, Ibn al-Muthanna and al-Fallas: "يحيى" is al-Qattan, their teacher.
      {5754, "يحيي", 7557}, {6264, "يحيي", 7557}, {5081, "يحيي", 7557},
      // The Kufans' "إبراهيم" said alone is al-Nakha'i; al-Taymi they name with his nisba.
      {2615, "ابراهيم", 270}, {6908, "ابراهيم", 270},
      {6598, "عبد الوارث", 4251},  // Musaddad: 'Abd al-Warith b. Sa'id
      // "سالم" of al-Zuhri, Nafi', Musa b. 'Uqba, Hanzala and 'Ubayd Allah al-'Umari is Ibn
      // 'Umar's son ("الزهري عن سالم عن أبيه").
      {6296, "سالم", 2176}, {7086, "سالم", 2176}, {6992, "سالم", 2176}, {1582, "سالم", 2176}, {4324, "سالم", 2176},
      // Muslim's "ابن حجر" is his teacher 'Ali b. Hujr (whose "إسماعيل" is Ibn Ja'far or Ibn
      // 'Ulayya: the chain above tells).
      {2, "بن حجر", 4700},
      // The Basrans' "أيوب": Ibn 'Ulayya's and Hammad b. Zayd's is al-Sakhtiyani, their teacher.
      {416, "ايوب", 605}, {1498, "ايوب", 605},
      // The Basrans' "محمد": Ayyub's and Hisham b. Hassan's is Ibn Sirin.
      {605, "محمد", 5947}, {7289, "محمد", 5947},
      // "يحيى بن سعيد" of al-Layth, al-Thaqafi, Sulayman b. Bilal and Ibn Jurayj is al-Ansari
      // (Abu Hayyan, also a Yahya b. Sa'id, they name by his kunya).
      {5684, "يحيي بن سعيد", 7559}, {4261, "يحيي بن سعيد", 7559}, {2539, "يحيي بن سعيد", 7559},
      {4193, "يحيي بن سعيد", 7559}, {5684, "يحيي", 7559}, {4261, "يحيي", 7559}, {2539, "يحيي", 7559},
      // Ibn 'Uyayna's bare "عمرو" is his Meccan teacher 'Amr b. Dinar.
      {2451, "عمرو", 5024},
      // The Meccans' "عطاء": Ibn Abi Rabah, from Ibn Jurayj and 'Amr b. Dinar.
      {4193, "عطاء", 4591}, {5024, "عطاء", 4591},
      // Malik's "يحيى بن سعيد" is al-Ansari, his "أيوب" al-Sakhtiyani, his "عبد الله بن دينار"
      // Ibn 'Umar's freedman.
      {6425, "يحيي بن سعيد", 7559}, {6425, "ايوب", 605}, {6425, "عبد الله بن دينار", 3300},
      // Shu'ayb's "الليث" is his father, 'Anbasa b. Khalid's "يونس" his uncle Yunus b. Yazid,
      // and Muhammad b. Mansur al-Jawwaz's "سفيان" Ibn 'Uyayna, in whose Mecca he lived.
      {2805, "الليث", 5684}, {5198, "يونس", 7919}, {6325, "سفيان", 2451},
      // Ibn Wahb's "يونس" is Yunus b. Yazid al-Ayli, through whom he has al-Zuhri.
      {3694, "يونس", 7919},
  };
  return v;
}


// How the compilers of the Sunan name their own most frequent teachers (collection id, words,
// Taqrib number): Ibn Majah's "علي بن محمد" is al-Tanafisi and his "محمد بن يحيى" al-Dhuhli,
// al-Tirmidhi's "محمد بن إسماعيل" is al-Bukhari and his "الأنصاري" Ishaq b. Musa al-Ansari,
// al-Nasa'i's "إسحاق بن إبراهيم" Ibn Rahawayh; Malik's own teachers open the Muwatta's chains.
const std::vector<CompilerUsage>& compilerUsages() {
  static const std::vector<CompilerUsage> v = {
      {4, "الحسن بن علي", 1262},   {4, "محمد بن عيسي", 6210},  {5, "محمد بن اسماعيل", 5727},
      {6, "اسحاق بن ابراهيم", 332}, {6, "سويد", 2699},          {7, "علي بن محمد", 4791},
      {7, "محمد بن يحيي", 6387},    {7, "محمد بن الصباح", 5965}, {7, "سهل بن ابو سهل", 2657},
      {7, "ابو بكر", 3575},       {5, "الانصاري", 386},      {8, "يحيي بن سعيد", 7559},
      {8, "عبد الله بن دينار", 3300},
  };
  return v;
}

// Companions a lead-in of Riyad al-Salihin names by a short name: the famous bearer.
const std::vector<FamousName>& leadInNames() {
  static const std::vector<FamousName> v = {
      {"ابو سعيد الخدري", "سعد بن مالك بن سنان"}, {"ابو موسي الاشعري", "عبد الله بن قيس بن سليم"},
      {"ابو امامه", "صدي بن عجلان"},             {"حذيفه", "حذيفه بن اليمان"},
      {"معاذ", "معاذ بن جبل"},                   {"سمره", "سمره بن جندب"},
      {"معاويه", "معاويه بن ابي سفيان"},          {"سعد", "سعد بن ابي وقاص"},
  };
  return v;
}

// ---- The check ----------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> foldedEntries() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const WordList* l : {&taqribSigla(), &tahdhibSigla(), &noteOpeners(), &noteArticleWords(), &noteVocabulary(),
                            &noteWordsAlone(), &noteEnders(), &tahdhibPlainWords(), &shuhraNonNames(),
                            &aliasSeparators(), &firstPersonVerbs(), &joinWords(), &followUpWords(), &unnamedWords(),
                            &unnamedRelatives(), &reportRemarks(), &ordinals()})
    for (const std::string& w : l->entries()) out.emplace_back(l->name(), w);
  for (const FamousName& f : famousNames()) out.emplace_back("famousNames", f.said);
  for (const FamousName& f : leadInNames()) out.emplace_back("leadInNames", f.said);
  for (const Usage& u : usages()) out.emplace_back("usages", u.said);
  for (const UsageBySaid& u : usagesBySaid()) {
    out.emplace_back("usagesBySaid", u.said);
    out.emplace_back("usagesBySaid", u.saidAbove);
  }
  for (const UsageByTeacher& u : usagesByTeacher()) out.emplace_back("usagesByTeacher", u.said);
  for (const CompilerUsage& u : compilerUsages()) out.emplace_back("compilerUsages", u.said);
  return out;
}

void requireFolded() {
  for (const auto& [list, entry] : foldedEntries())
    if (normalizeArabic(entry) != entry)
      throw std::logic_error("word list " + list + ": entry not in folded form, it could never match: " + entry);
}

}  // namespace nurvel::builder::vocab
