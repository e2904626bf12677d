/*
 * Produces a whole savings bank from DemoOptions using one seeded Random. The constructor checks
 * the sizes and picks a town. generate then makes the head office and the sub offices, named after
 * the town's shuffled localities, and splits the account total among the offices by random
 * weights. It builds each account through makeAccount and finally derives the nodal offices and
 * migrated accounts in addNodalData. The used* sets and the jobcard counter persist for the
 * generator's life, so values asked for later through the public helpers stay distinct from those
 * already in the bank.
 */
#include "demo/SavingsBankGenerator.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pensora::demo {

// One district town, the source of the bank's district, codes and office names.
struct SavingsBankGenerator::Town {
    std::string name;
    std::string district;
    // Copied into bank.districtCode and used as the second field of every Nrega jobcard.
    std::string districtCode;
    std::string state;  // the state code of Nrega jobcards
    int pinPrefix;      // the first three digits of the town's pincodes
    int circle;         // the first digit of the office codes
    // Sub office names in shuffled order; when there are more sub offices than localities, the
    // names are reused with suffixes.
    std::vector<std::string> localities;
};

namespace {

const std::vector<SavingsBankGenerator::Town>& towns();

const std::vector<std::string> maleNames = {
    "Gurpreet Singh", "Harjinder Singh", "Balwinder Singh", "Ram Kumar", "Mohan Lal", "Suresh Kumar",
    "Rajesh Sharma", "Mahesh Chand", "Ramesh Yadav", "Satish Gowda", "Manjunath", "Nagaraju",
    "Shivakumar", "Ravi Shankar", "Anil Kumar", "Prakash Rao", "Sukhdev Singh", "Jaswant Singh",
    "Om Prakash", "Baldev Raj", "Kishan Lal", "Dharam Pal", "Jagdish Prasad", "Shyam Sunder",
    "Mohammad Iqbal", "Abdul Rashid", "Ramesh Paswan", "Dinesh Mandal", "Umesh Yadav", "Birju Manjhi",
    "Kailash Nath", "Vinod Kumar", "Rakesh Verma", "Tarsem Lal", "Sohan Singh", "Karnail Singh",
    "Puttaswamy", "Channappa", "Lingaraju", "Basavaraju", "Santosh Kumar", "Arun Prasad",
};

const std::vector<std::string> femaleNames = {
    "Harjit Kaur", "Gurmeet Kaur", "Balbir Kaur", "Sunita Devi", "Kamla Devi", "Shanti Devi",
    "Savitri Bai", "Lakshmamma", "Gowramma", "Jayamma", "Kamalamma", "Parvathamma", "Sarojini",
    "Manjula", "Geeta Rani", "Krishna Devi", "Surinder Kaur", "Paramjit Kaur", "Bimla Devi",
    "Rukmini Devi", "Shakuntala", "Radha Rani", "Urmila Devi", "Phoolmati Devi", "Sushila Devi",
    "Nasreen Bano", "Rehana Khatoon", "Chinta Devi", "Mala Devi", "Kaushalya Devi", "Jaswinder Kaur",
    "Nirmala", "Kempamma", "Siddamma", "Meena Kumari", "Saroj Bala", "Angrej Kaur", "Sheela Devi",
};

const std::vector<std::string> surnames = {
    "",       "",      "",         "Sandhu", "Gill",   "Dhillon", "Sidhu",    "Kumar", "Sharma", "Verma",
    "Yadav",  "Singh", "Chaudhary", "Saini", "Rani",   "Gowda",   "Naik",     "Shetty", "Mandal", "Paswan",
    "Prasad", "Devi",  "Ansari",   "Malik",  "Rathi",  "Kashyap", "Bhardwaj", "Thakur", "Jha",    "Mishra",
};

const std::vector<std::string> streets = {
    "Gali No 2",   "Gali No 5",       "Ward No 7",     "Ward No 11",   "Near Gurudwara", "Near Govt School",
    "Main Bazar",  "Patti Kalan",     "Near Water Tank", "Mandir Road", "Harijan Basti",  "Near Panchayat Ghar",
    "Old Abadi",   "New Colony",      "Near Bus Stand", "Station Road", "Near Masjid",    "Kumhar Mohalla",
};

// Suffixes for each round through the localities; the empty first entry leaves round-0 names
// plain.
const std::vector<std::string> localityVariants = {"", " Kalan", " Khurd", " Bazar", " Mandi", " Road", " Colony", " Nagar"};

// The first five accounts of every office cover the kinds the program treats differently; the
// rest are drawn at random.
struct Kind {
    const char* actype;
    const char* acstatus;
};
// Indexed by serial in assignType. Its size also marks the accounts that always get a pension ID
// in giveJobcard.
const Kind firstKinds[] = {{"H1", "o"}, {"H2", "o"}, {"NS", "o"}, {"SB", "o"}, {"H1", "c"}};

// Keeps only letters and digits, lowercased: "T Narasipura" becomes "tnarasipura".
std::string lowerAlnum(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c))
            out += static_cast<char>(std::tolower(c));
    return out;
}

// Left-pads with zeros to width; a longer number is kept whole. Example: padded(7, 4) gives
// "0007", and padded(12345, 3) gives "12345".
std::string padded(long long number, int width)
{
    std::string text = std::to_string(number);
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

}  // namespace

SavingsBankGenerator::SavingsBankGenerator(const DemoOptions& options) : options_(options), random_(options.seed)
{
    if (options.offices < 1)
        throw std::invalid_argument("A savings bank needs at least one office (the head office).");
    if (options.accounts < 0)
        throw std::invalid_argument("The number of accounts cannot be negative.");
    // random_ is already seeded here, so the town is the first value drawn and depends on the seed
    // alone.
    town_ = &towns()[random_.below(towns().size())];
}

SavingsBank generateSavingsBank(const DemoOptions& options) { return SavingsBankGenerator(options).generate(); }

SavingsBank SavingsBankGenerator::generate()
{
    const Town& town = *town_;
    SavingsBank bank;
    bank.headOfficeDistrict = town.district;
    bank.districtCode = town.districtCode;

    // Office 0 is always the head office, named after the town itself.
    bank.offices.push_back(makeOffice(town, 0, town.name));
    std::vector<std::string> localities = town.localities;
    random_.shuffle(localities);
    for (int i = 1; i < options_.offices; ++i) {
        size_t slot = static_cast<size_t>(i - 1);
        // round counts completed passes over the localities. With 28 localities, slot 28 is round
        // 1 and takes the first shuffled locality plus " Kalan". From round 8 on, the round number
        // itself is appended.
        size_t round = slot / localities.size();
        std::string name = localities[slot % localities.size()];
        if (round < localityVariants.size())
            name += localityVariants[round];
        else
            name += " " + std::to_string(round);
        bank.offices.push_back(makeOffice(town, i, name));
    }
    // The installation starts as the head office.
    bank.installationCode = bank.offices[0].code;

    // The head office keeps about three times the accounts of a sub office.
    std::vector<long long> weights;
    long long total = 0;
    for (int i = 0; i < options_.offices; ++i) {
        // Sub office weights fall between 500 and 1500, against a fixed 3000 for the head office.
        weights.push_back(i == 0 ? 3000 : random_.between(500, 1500));
        total += weights.back();
    }
    long long given = 0;
    for (int i = 0; i < options_.offices; ++i) {
        // Every office but the last gets accounts*weight/total, rounded down, and the last takes
        // the remainder, so the shares add up to options_.accounts exactly. Example: 100 accounts
        // with weights 3000 and 1000 give 75 and 25.
        long long share = i + 1 == options_.offices ? options_.accounts - given : options_.accounts * weights[static_cast<size_t>(i)] / total;
        given += share;
        Office& office = bank.offices[static_cast<size_t>(i)];
        // Each office starts its account numbers at its own random point; makeAccount raises
        // nextNumber by 1 to 3 per account.
        long long nextNumber = random_.between(100000, 400000);
        office.accounts.reserve(static_cast<size_t>(share));
        for (int serial = 0; serial < share; ++serial)
            office.accounts.push_back(makeAccount(office, i, serial, nextNumber));
    }
    addNodalData(bank);
    return bank;
}

Office SavingsBankGenerator::makeOffice(const Town& town, int index, const std::string& locality)
{
    Office office;
    office.category = index == 0 ? 'H' : 'S';
    office.name = locality + (index == 0 ? " H.O" : " S.O");
    // The code is the circle digit, the pin prefix and the 1-based index in four digits. Example:
    // circle 1, prefix 143 and index 2 give "11430003".
    office.code = std::to_string(town.circle) + std::to_string(town.pinPrefix) + padded(index + 1, 4);
    int pinSerial = index == 0 ? 1 : 1 + index;
    // For every index the pin serial equals index+1, and it carries into the prefix past 999:
    // serial 5 under prefix 143 gives "143005", and serial 1000 gives "144000".
    office.pincode = std::to_string(town.pinPrefix + pinSerial / 1000) + padded(pinSerial % 1000, 3);
    // The head office's accounts live in post; each sub office gets a database name derived from
    // its locality.
    office.dbname = index == 0 ? "post" : uniqueDbname(locality);
    // Draws again until the six-digit VAQ code has not been used before by this generator.
    do
        office.vaqcode = std::to_string(random_.between(100000, 999999));
    while (!usedVaqCodes_.insert(office.vaqcode).second);
    // The listed code starts equal to the real code.
    office.listedFundaraCode = office.code;
    return office;
}

std::string SavingsBankGenerator::uniqueDbname(const std::string& name)
{
    std::string base = lowerAlnum(name);
    // A name that is empty after filtering, or that starts with a digit, gets the prefix "so": "2
    // Nagar" becomes "so2nagar".
    if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0])))
        base = "so" + base;
    // Cut to 40 characters, which leaves room for a numbered suffix within the 50-character dbname
    // column of sodb_name.
    base = base.substr(0, 40);
    std::string candidate = base;
    // Tries base, then base2, base3 and so on. post, master and nregavaq are skipped without being
    // recorded, and the insert both tests and records a free name. Example: a second "Verka" gives
    // "verka2".
    for (int n = 2; candidate == "post" || candidate == "master" || candidate == "nregavaq" ||
                    !usedDbnames_.insert(candidate).second;
         ++n)
        candidate = base + std::to_string(n);
    return candidate;
}

Account SavingsBankGenerator::makeAccount(const Office& office, int officeIndex, int serial, long long& nextNumber)
{
    const Town& town = *town_;
    Account account;
    // nextNumber is the office's running counter, passed by reference, so numbers strictly rise
    // within an office.
    nextNumber += random_.between(1, 3);
    // The prefix 101+officeIndex separates the offices: office 2 with nextNumber 123456 gives
    // "1030123456".
    account.acctno = std::to_string(101 + officeIndex) + padded(nextNumber, 7);
    // Runs before the jobcard is given, because giveJobcard depends on the type.
    assignType(account, serial);
    bool female = random_.chance(account.ssp() ? 60 : 40);
    account.name = personName(female);
    // Days stop at 28, so the date is valid in every month.
    account.opendate = sql::DateTime{static_cast<int>(random_.between(2006, 2025)), static_cast<int>(random_.between(1, 12)),
                                     static_cast<int>(random_.between(1, 28))};
    account.addr1 = "H No " + std::to_string(random_.between(1, 899)) + ", " + random_.pick(streets);
    // Drops the four-character " H.O" or " S.O" that makeOffice appended, which gives back the
    // locality.
    std::string locality = office.name.substr(0, office.name.size() - 4);
    account.addr2 = locality + ", Distt " + town.district;
    if (random_.chance(88))
        account.aadhaar = aadhaar();
    giveJobcard(account, serial);
    return account;
}

void SavingsBankGenerator::assignType(Account& account, int serial)
{
    // The first serials take their type and status from firstKinds, in order; every later account
    // is drawn at random.
    if (serial < static_cast<int>(std::size(firstKinds))) {
        account.actype = firstKinds[serial].actype;
        account.acstatus = firstKinds[serial].acstatus;
        return;
    }
    auto typeRoll = random_.below(100);
    // Roll 0–39 gives NS, 40–64 H1, 65–79 H2, and 80–99 SB.
    account.actype = typeRoll < 40 ? "NS" : typeRoll < 65 ? "H1" : typeRoll < 80 ? "H2" : "SB";
    auto statusRoll = random_.below(100);
    // Out of 100 rolls, 80 give open; 4, 3, 3 and 3 give ti, f, s and p; the last 7 give closed.
    account.acstatus = statusRoll < 80   ? "o"
                       : statusRoll < 84 ? "ti"
                       : statusRoll < 87 ? "f"
                       : statusRoll < 90 ? "s"
                       : statusRoll < 93 ? "p"
                                         : "c";
}

void SavingsBankGenerator::giveJobcard(Account& account, int serial)
{
    if (account.ssp()) {
        // The first accounts of an office always carry a pension ID, so that small banks are
        // predictable; later ones now and then lack one, as real registers do.
        if (serial < static_cast<int>(std::size(firstKinds)) || random_.chance(97))
            account.jobcards.push_back(pensionId());
    } else if (account.actype == "NS" && random_.chance(90)) {
        // Only NS accounts can take an Nrega jobcard, nine times in ten. Other accounts for which
        // ssp() is false end with none.
        account.jobcards.push_back(nregaJobcard());
    }
}

std::string SavingsBankGenerator::personName(bool female)
{
    for (;;) {
        // Only a one-word given name takes a surname, and three of the thirty surname entries are
        // empty, which leaves it bare. A name over 30 characters is drawn again.
        std::string name = random_.pick(female ? femaleNames : maleNames);
        const std::string& surname = random_.pick(surnames);
        if (!surname.empty() && name.find(' ') == std::string::npos)
            name += " " + surname;
        // QOR_TEMP keeps 30 characters of a holder's name.
        if (name.size() <= 30)
            return name;
    }
}

std::string SavingsBankGenerator::pensionId()
{
    for (;;) {
        // Draws 7 or 8 digits until the ID is new to this generator, which keeps pension IDs
        // unique within the bank and across later calls.
        std::string id = random_.digits(random_.chance(70) ? 8 : 7);
        if (usedPensionIds_.insert(id).second)
            return id;
    }
}

std::string SavingsBankGenerator::nregaJobcard()
{
    // The household counter is split into fields. Household 845 in the Amritsar town gives
    // "PB-02-001-002-002/6", and the random term may add 40 or 80 to the last number.
    long long household = ++nextJobcardHousehold_;
    return town_->state + "-" + town_->districtCode + "-" + padded(1 + household / 40000 % 20, 3) + "-" +
           padded(1 + household / 800 % 50, 3) + "-" + padded(1 + household / 40 % 20, 3) + "/" +
           std::to_string(1 + household % 40 + random_.below(3) * 40);
}

// A first digit of 2–9 followed by eleven random digits, twelve in all.
std::string SavingsBankGenerator::aadhaar() { return std::to_string(random_.between(2, 9)) + random_.digits(11); }

void SavingsBankGenerator::addNodalData(SavingsBank& bank)
{
    for (size_t i = 0; i < bank.offices.size(); ++i) {
        const Office& office = bank.offices[i];
        // With three or more offices, the last office is marked N; every other office is marked Y.
        bool served = !(bank.offices.size() >= 3 && i + 1 == bank.offices.size());
        // sol_id is 40000000 + circle*10000 + index*7: circle 1 and index 2 give "40010014".
        bank.nodalOffices.push_back({office.code, office.name, std::to_string(40000000 + town_->circle * 10000 + static_cast<int>(i) * 7),
                                     served ? "Y" : "N"});
    }
    for (size_t i = 0; i < bank.offices.size(); ++i) {
        const Office& office = bank.offices[i];
        const std::string& sol = bank.nodalOffices[i].solId;
        for (const auto& account : office.accounts) {
            // Only live accounts for which ssp() holds are candidates, and each is taken only when
            // chance(2) succeeds.
            if (!account.ssp() || !account.live() || !random_.chance(2))
                continue;
            bank.finacleAccounts.push_back({account.acctno, sol + "SB" + account.acctno, "5" + random_.digits(9),
                                            random_.digits(9), "SBGEN", "SBBAS", sol, account.name});
        }
    }
}

namespace {

const std::vector<SavingsBankGenerator::Town>& towns()
{
    // Built once, on first use. Each bank draws everything town-specific from the one entry the
    // constructor picked.
    static const std::vector<SavingsBankGenerator::Town> list = {
        {"Amritsar", "Amritsar", "02", "PB", 143, 1,
         {"Chheharta", "Ranjit Avenue", "Majitha Road", "Golden Temple", "Putlighar", "Verka", "Sultanwind",
          "Khalsa College", "Lawrence Road", "Hall Bazar", "Ajnala", "Attari", "Rayya", "Jandiala Guru", "Tarsikka",
          "Majitha", "Beas", "Baba Bakala", "Chogawan", "Lopoke", "Ramdas", "Kathunangal", "Mehta Chowk", "Bundala",
          "Fatehgarh Churian", "Gharinda", "Khasa", "Manawala", "Jethuwal", "Butala"}},
        {"Karnal", "Karnal", "07", "HR", 132, 2,
         {"Model Town", "Sector 13", "Gharaunda", "Nilokheri", "Assandh", "Indri", "Taraori", "Nissing", "Kunjpura",
          "Madhuban", "Salwan", "Jundla", "Uplana", "Padha", "Sagga", "Bastara", "Ramba", "Kachhwa", "Shamgarh",
          "Ganjogarhi", "Nigdu", "Ballah", "Kaimla", "Barsat", "Munak", "Kutail", "Sambhli", "Gondar"}},
        {"Mysuru", "Mysuru", "21", "KN", 570, 3,
         {"Kuvempunagar", "Saraswathipuram", "Jayalakshmipuram", "Vijayanagar", "Hebbal", "Nanjangud",
          "T Narasipura", "Hunsur", "Bannur", "Srirangapatna", "Yelwal", "Bogadi", "Hootagalli", "Ilavala", "Varuna",
          "Jayapura", "Kadakola", "Hullahalli", "Saligrama", "Bilikere", "Gargeshwari", "Sosale", "Talakadu",
          "Mugur", "Kalale", "Doddakanya", "Marballi", "Hadinaru"}},
        {"Bhagalpur", "Bhagalpur", "12", "BH", 812, 4,
         {"Nathnagar", "Sultanganj", "Kahalgaon", "Pirpainti", "Sabour", "Naugachia", "Colgong", "Barari", "Mayaganj",
          "Tilkamanjhi", "Jagdishpur", "Shahkund", "Gopalpur", "Bihpur", "Kharik", "Ismailpur", "Rangra", "Sanhaula",
          "Goradih", "Amarpur", "Akbarnagar", "Champanagar", "Ghogha", "Mirjanhat", "Baijani", "Dholbajja",
          "Tintanga", "Masaru"}},
    };
    return list;
}

}  // namespace

}  // namespace pensora::demo
