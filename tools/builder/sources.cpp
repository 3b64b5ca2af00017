/*
 * Keeps the fixed list of source credits in one table that is built on the first call and then
 * handed out by reference. Each entry fills the five SourceCredit fields by position: title,
 * edition, repository with its pinned commit, licence note, and what the data is used for.
 */
#include "sources.h"

namespace nurvel::builder {

// The table is a function-local static, so it is built only once, on the first call, and is never
// rebuilt. C++11 makes that first build thread-safe, and the object lives until the program exits.
// Callers may therefore keep the returned reference. Every field points to a string literal, so
// those pointers stay valid for the same span.
const std::vector<SourceCredit>& sourceCredits() {
  // The braces fill the fields by position, and all five fields are const char*. Reordering
  // SourceCredit's fields would therefore still compile but silently swap the columns. Adjacent
  // string literals, as in the long licence and usedFor texts, are joined into one string at
  // compile time. Entries come out in the order written here, eleven in all.
  static const std::vector<SourceCredit> k = {
      {"صحيح البخاري وصحيح مسلم (LK Hadith Corpus)",
       "Altammami, Atwell & Alsalka, The Arabic-English Parallel Corpus of Authentic Hadith (2019); "
       "LREC 2020 pp. 3383-3391; Arabic text and vocalisation as published by sunnah.com",
       "github.com/ShathaTm/LK-Hadith-Corpus @ c45fa64aa40bf1d4a34b9b35359640a583b02881",
       "no licence stated: terms unknown (the text is sunnah.com's); the authors ask users to cite their papers", "hadiths of collections 1 and 2"},
      {"رياض الصالحين للنووي (نص موسوم)", "OpenITI Shamela0012014, tagged by G. Van Den Bossche (2020)",
       "github.com/OpenITI/0700AH @ 54c095c72b890381c5044620ead81b982874a8ff",
       "no licence file in the repository; OpenITI releases are reported under CC BY-NC-SA 4.0 (non-commercial, share-alike; not verified)", "kitab and bab structure and numbering of collection 3"},
      {"رياض الصالحين للنووي، تحقيق ماهر ياسين الفحل", "Dar Ibn Kathir, Damascus-Beirut 2007 (Shamela 2348)",
       "github.com/OpenArabic/0700AH @ 0d87b1c979dfde0f70e1d2a0c16fb625a5fb9e89",
       "no licence stated (unknown; OpenArabic, treated like OpenITI); the editor's footnotes may be under the publisher's copyright",
       "vocalised text of collection 3; Bukhari numbers of the takhrij (footnotes themselves not shipped)"},
      {"تقريب التهذيب لابن حجر العسقلاني", "OpenITI JK000121",
       "github.com/OpenITI/0875AH @ ca79d33816453932e4b72976a7de62542f44387e",
       "no licence file in the repository; OpenITI releases are reported under CC BY-NC-SA 4.0 (non-commercial, share-alike; not verified)", "narrators: names, grades, tabaqat, deaths, sigla"},
      {"تهذيب التهذيب لابن حجر العسقلاني", "Shamela 3310, 12 volumes",
       "github.com/OpenArabic/0900AH @ 6f1f7b5cf1bedf988db19eacc2dd9ce34034f07b",
       "no licence stated (unknown; OpenArabic, treated like OpenITI)",
       "narrator biographies, teachers and students"},
      {"النهاية في غريب الحديث والأثر لابن الأثير",
       "ed. Tahir Ahmad al-Zawi & Mahmud Muhammad al-Tanahi, al-Maktaba al-'Ilmiyya, Beirut 1979 (Shamela 23691)",
       "github.com/OpenArabic/0700AH @ 0d87b1c979dfde0f70e1d2a0c16fb625a5fb9e89",
       "no licence stated (unknown; OpenArabic, treated like OpenITI); the edition's apparatus may be under the publisher's copyright", "lexicon 1 (nihaya)"},
      {"المجموع المغيث في غريبي القرآن والحديث لأبي موسى المديني", "ed. 'Abd al-Karim al-'Azbawi (Sham19Y 17124)",
       "github.com/OpenITI/0600AH @ 53e19cdffca70f2e2c0c4189961d353ed330b738",
       "no licence file in the repository; OpenITI releases are reported under CC BY-NC-SA 4.0 (non-commercial, share-alike; not verified)", "lexicon 2 (mughith)"},
      {"الترقيم المعتمد: صحيح البخاري وصحيح مسلم (hadith-api)",
       "fawazahmed0/hadith-api Arabic editions (text from sunnah.com, grades from al-maktaba.org), SQLite packaging; "
       "Muhammad Fu'ad 'Abd al-Baqi's numbers for Muslim from eng-muslim.min.json",
       "github.com/IsmailHosenIsmailJames/compressed_hadith_sqlite @ 4d317faf; github.com/fawazahmed0/hadith-api",
       "no licence stated for the texts (unknown); the packaging's own layout is MIT",
       "standard hadith numbers of collections 1 and 2"},
      {"السنن الأربعة والموطأ: الترقيم المعتمد وأحكام العلماء (hadith-api)",
       "fawazahmed0/hadith-api Arabic editions of Abu Dawud, al-Tirmidhi, al-Nasa'i (al-Mujtaba), Ibn Majah and the "
       "Muwatta (Yahya al-Laythi's recension), text from sunnah.com, grades from al-maktaba.org, SQLite packaging",
       "github.com/IsmailHosenIsmailJames/compressed_hadith_sqlite @ 4d317faf; github.com/fawazahmed0/hadith-api",
       "no licence stated for the texts (unknown); the packaging's own layout is MIT",
       "standard numbers of collections 4-8 (Ibn Majah 1-266 from the LK corpus, whose running index agrees there), "
       "text of the reports the LK corpus lacks, and the verdicts of named scholars (al-Albani, Shu'ayb al-Arna'ut, "
       "Bashar 'Awwad, Zubair 'Ali Za'i, Salim al-Hilali). The verdicts the edition files under the editors of printed "
       "editions (Muhammad Muhyi al-Din 'Abd al-Hamid, Abu Ghudda, Muhammad Fu'ad 'Abd al-Baqi, Ahmad Shakir) agree "
       "word for word with al-Albani's in 93-97 % of hadiths: they are al-Albani's as those digital editions print "
       "them. One identical to al-Albani's on the same hadith is folded into his; the rest are labelled "
       "'كذا في طبعة …' (al-Tirmidhi 617 on: 'كذا في تكملة طبعة أحمد شاكر'), what the edition prints, whose the "
       "source cannot say. Bashar 'Awwad's verdict that repeats al-Tirmidhi's own words is his, shown under "
       "'الترمذي'. al-Tirmidhi's own words after his reports are also read from the edition's text where the "
       "LK corpus lacks them. The LK corpus' own grade is named after no scholar and is not shown."},
      {"السنن الأربعة والموطأ: الطبعات المطبوعة (OpenITI)",
       "Abu Dawud ed. Muhyi al-Din 'Abd al-Hamid (Shamela 1726); Ibn Majah ed. Muhammad Fu'ad 'Abd al-Baqi (Shamela "
       "1198); al-Tirmidhi ed. Ahmad Shakir, Fu'ad 'Abd al-Baqi and Ibrahim 'Atwa (Shamela 1435); al-Nasa'i's al-Mujtaba "
       "ed. 'Abd al-Fattah Abu Ghudda (Shamela 829); the Muwatta ed. Muhammad Fu'ad 'Abd al-Baqi (Shamela 1699)",
       "github.com/OpenITI/0275AH @ 3387b4f4; github.com/OpenITI/0300AH @ 01a15441; github.com/OpenITI/0325AH @ a9b427a0; "
       "github.com/OpenITI/0200AH @ 5ec180e2",
       "no licence file in the repositories; OpenITI releases are reported under CC BY-NC-SA 4.0 (non-commercial, "
       "share-alike; not verified)",
       "bab headings of collections 4-8, the arbiter of which report each standard number of the Sunan holds, and the "
       "unvocalised text of reports the other sources lack (al-Nasa'i's كتاب المزارعة, 3857-3938); al-Tirmidhi's own "
       "verdict (label 'الترمذي') where neither the LK corpus nor the numbered edition keeps his words"},
      {"الكاشف في معرفة من له رواية في الكتب الستة للذهبي",
       "ed. Muhammad 'Awwama, Dar al-Qibla, Jeddah 1992 (OpenITI Shia003276Vols)",
       "github.com/OpenITI/0750AH @ 6f11ba7ea313c9268472ba9b1ce178b677f10c94",
       "no licence file in the repository; OpenITI releases are reported under CC BY-NC-SA 4.0 (non-commercial, share-alike; not verified)",
       "al-Dhahabi's verdict beside Ibn Hajar's, matched to the Taqrib by name, sigla and death year; his lists of "
       "teachers and students as evidence between namesakes"},
  };
  // Every call returns this same vector, with the same element addresses each time.
  return k;
}

}  // namespace nurvel::builder
