/*
 * Turns a hash into a three-part name. The hash seeds a SeededHash whose first draw picks the
 * script and whose later draws pick the parts, so equal hashes give equal names. One script serves
 * the whole name.
 */
#include "NameGenerator.h"

#include "SeededHash.h"

#include <QStringView>
#include <array>

namespace orvella::bench {

namespace {

// Draws are taken modulo the list size, so adding, removing or reordering entries changes the
// generated names and makes stored data out of date.
constexpr std::array latinGiven{
    u"Aram",   u"Avan",   u"Azad",    u"Bahar",  u"Baran",  u"Berivan", u"Dana",   u"Dilan",
    u"Diyar",  u"Hana",   u"Hawre",   u"Hemin",  u"Jwan",   u"Karwan",  u"Lana",   u"Lawin",
    u"Mardin", u"Nazdar", u"Rebin",   u"Rozhin", u"Sako",   u"Sara",    u"Shilan", u"Soran",
    u"Tara",   u"Zana",   u"Zhilwan", u"Ahmed",  u"Ali",    u"Fatima",  u"Hassan", u"Layla",
    u"Maryam", u"Omar",   u"Noor",    u"Yusuf",  u"Zainab", u"Karim",   u"Huda",   u"Sami",
};
constexpr std::array latinFamily{
    u"Abdullah", u"Aziz",   u"Hama",  u"Khalil", u"Mahmoud", u"Mustafa", u"Najm",
    u"Qadir",    u"Rashid", u"Rahim", u"Saleh",  u"Tahir",   u"Hussein", u"Ismail",
    u"Jalal",    u"Latif",  u"Saeed", u"Hamid",  u"Nouri",   u"Faraj",
};
constexpr std::array arabicGiven{
    u"أحمد",  u"علي",  u"فاطمة", u"حسن",  u"ليلى",   u"مريم", u"عمر",  u"نور",  u"يوسف",  u"زينب",
    u"كريم",  u"هدى",  u"سامي",  u"سارة", u"آرام",   u"دانا", u"هانا", u"زانا", u"ريبين", u"شيلان",
    u"سوران", u"تارا", u"رزكار", u"دلان", u"بريفان", u"آفان", u"جوان", u"لانا", u"باران", u"نازدار",
};
constexpr std::array arabicFamily{
    u"عبدالله", u"عزيز", u"حمه",  u"خليل",    u"محمود", u"مصطفى", u"نجم",  u"قادر", u"رشيد", u"رحيم",
    u"صالح",    u"طاهر", u"حسين", u"إسماعيل", u"جلال",  u"لطيف",  u"سعيد", u"حميد", u"نوري", u"فرج",
};

// The lists hold pointers to zero-terminated UTF-16 text, whose length QStringView finds by
// itself. An empty list would mean a division by zero in below().
template <typename List> QString pick(const List &list, SeededHash &rng)
{
    return QStringView(list[static_cast<std::size_t>(rng.below(static_cast<int>(list.size())))]).toString();
}

} // namespace

QString NameGenerator::personName(std::uint64_t hash)
{
    SeededHash rng(hash);
    const QChar space(u' ');
    // below(4) yields 0 to 3, so one value in four selects Arabic script.
    if (rng.below(4) == 0)
        return pick(arabicGiven, rng) + space + pick(arabicGiven, rng) + space + pick(arabicFamily, rng);
    return pick(latinGiven, rng) + space + pick(latinGiven, rng) + space + pick(latinFamily, rng);
}

} // namespace orvella::bench
