/*
 * Tests the wildcard matcher: MatchStrings for single patterns, PreparedFilter and
 * SizeEngine::FileMatchesFilter for semicolon-separated filters, and split. Fixed tables pin the
 * rules: '*' matches any run of characters, '?' exactly one UTF-8 character, each byte of a
 * malformed sequence counts as one character, and case matters. Two seeded random tests compare
 * MatchStrings with a slow recursive reference, and PreparedFilter with the per-file split, so any
 * failure repeats exactly. A long name against many stars checks that matching does not backtrack.
 */
#include "engine/filters/Matcher.h"
#include "engine/measure/SizeEngine.h"

#include <QRandomGenerator>
#include <QTest>

#include <string>

namespace {

// Bytes in the character at s[at], from the definition of UTF-8: a lead byte announces the
// length, continuation bytes carry the rest of the value, and the value must need that length
// and be a Unicode scalar value. Anything else is one byte, one character.
std::size_t charLen(const std::string &s, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    std::size_t len = 1;
    char32_t value = lead;
    // The top bits of the lead byte give the length and its low bits start the value. For e acute,
    // C3 A9, lead C3 gives len 2 and value 3.
    if ((lead & 0xE0) == 0xC0) {
        len = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4;
        value = lead & 0x07;
    } else {
        return 1;
    }
    // A sequence running past the end of s is no character, so its lead byte stands alone.
    if (at + len > s.size())
        return 1;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[at + k]);
        // A byte that is not a continuation ends the sequence early. The lead counts as one
        // character, and the next byte is judged afresh.
        if ((c & 0xC0) != 0x80)
            return 1;
        // Each continuation byte adds six bits: for C3 A9, (3 << 6) | 0x29 = 0xE9, which is at
        // least 0x80, so the length is 2.
        value = (value << 6) | (c & 0x3F);
    }
    // Indexed by len; entries 0 and 1 are unused. A smaller value is overlong: C0 AF gives 0x2F,
    // which is below 0x80, so the result is 1.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogates D800 to DFFF and values past 10FFFF are rejected the same way.
    if (value < smallest[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    return len;
}

// The matching rules written down directly as recursive backtracking, one character (code
// point) at a time: the reference the fast matcher must agree with.
bool reference(const std::string &n, std::size_t i, const std::string &p, std::size_t j)
{
    // Only a single star left at the end matches an empty rest of the name. This is why "a.txt*"
    // matches a.txt.
    if (p.size() - j == 1 && p[j] == '*')
        return true;
    // Once the name is used up, the match holds only if the pattern is used up too. A leftover
    // "**" therefore fails, so "a.txt**" does not match a.txt.
    if (i == n.size())
        return j == p.size();
    if (j == p.size())
        return false;
    const std::size_t nl = charLen(n, i);
    // A star either matches nothing and moves on in the pattern, or swallows one whole name
    // character and stays.
    if (p[j] == '*')
        return reference(n, i, p, j + 1) || reference(n, i + nl, p, j);
    // '?' takes one character, however many bytes charLen gives it.
    if (p[j] == '?')
        return reference(n, i + nl, p, j + 1);
    const std::size_t pl = charLen(p, j);
    // A literal compares nl name bytes with pl pattern bytes. Characters of different lengths
    // therefore never match, and a broken byte matches only the same byte.
    return n.compare(i, nl, p, j, pl) == 0 && reference(n, i + nl, p, j + pl);
}

std::string randomText(QRandomGenerator &rng, const std::vector<std::string> &alphabet, int minLength, int maxLength)
{
    std::string s;
    // The length is uniform in [minLength, maxLength]. Each step appends one alphabet piece, so a
    // piece such as a lone lead byte can join its neighbour into a longer sequence.
    const int length = minLength + static_cast<int>(rng.bounded(maxLength - minLength + 1));
    for (int k = 0; k < length; ++k)
        s += alphabet[rng.bounded(static_cast<quint32>(alphabet.size()))];
    return s;
}

} // namespace

class TestMatcher : public QObject {
    Q_OBJECT

private slots:
    void matchStrings_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("expected");
        QTest::newRow("star matches all") << QByteArray("readme.txt") << QByteArray("*") << true;
        // '*.*' needs a literal dot somewhere; a leading dot counts, as the hidden-name row shows.
        QTest::newRow("star dot star needs a dot") << QByteArray("readme") << QByteArray("*.*") << false;
        QTest::newRow("star dot star") << QByteArray("readme.txt") << QByteArray("*.*") << true;
        QTest::newRow("hidden name") << QByteArray(".profile") << QByteArray("*.*") << true;
        QTest::newRow("suffix") << QByteArray("a.txt") << QByteArray("*.txt") << true;
        QTest::newRow("case counts") << QByteArray("A.TXT") << QByteArray("*.txt") << false;
        QTest::newRow("short suffix") << QByteArray("a.txt") << QByteArray("*.tx") << false;
        QTest::newRow("one trailing star matches empty") << QByteArray("a.txt") << QByteArray("a.txt*") << true;
        QTest::newRow("two trailing stars do not") << QByteArray("a.txt") << QByteArray("a.txt**") << false;
        QTest::newRow("double star") << QByteArray("abc") << QByteArray("**") << true;
        QTest::newRow("star between") << QByteArray("ac") << QByteArray("a*c") << true;
        QTest::newRow("question mark") << QByteArray("abc") << QByteArray("a?c") << true;
        QTest::newRow("question mark needs a character") << QByteArray("ac") << QByteArray("a?c") << false;
        QTest::newRow("too short for ???") << QByteArray("ab") << QByteArray("???") << false;
        QTest::newRow("too long for ???") << QByteArray("abcd") << QByteArray("???") << false;
        QTest::newRow("last extension") << QByteArray("x.tar.gz") << QByteArray("*.gz") << true;
        QTest::newRow("inner extension") << QByteArray("x.tar.gz") << QByteArray("*.tar") << false;
        QTest::newRow("star inside extension") << QByteArray("photo.jpeg") << QByteArray("*.jp*g") << true;
        // MatchStrings trims nothing: an empty pattern matches no name, and a trailing blank must
        // match literally.
        QTest::newRow("empty pattern") << QByteArray("abc") << QByteArray("") << false;
        QTest::newRow("untrimmed star") << QByteArray("abc") << QByteArray("* ") << false;
        QTest::newRow("question mark is one code point") << QByteArray("\xC3\xA9.txt") << QByteArray("?.txt") << true;
        QTest::newRow("a code point is not two") << QByteArray("\xC3\xA9.txt") << QByteArray("??.txt") << false;
        QTest::newRow("invalid byte is one character") << QByteArray("\xFF.txt") << QByteArray("?.txt") << true;
        QTest::newRow("long name in full") << QByteArray(300, 'a') + ".txt" << QByteArray("*.txt") << true;
        // Long inputs are compared in full, down to their last character.
        QTest::newRow("long name differs at its end") << QByteArray(300, 'a') + "b" << QByteArray(300, 'a') + "c" << false;
        QTest::newRow("long pattern in full") << QByteArray(300, 'a') << QByteArray(299, 'a') + "?" << true;
    }

    void matchStrings()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, pattern);
        QFETCH(bool, expected);
        QCOMPARE(MatchStrings(name.toStdString(), pattern.toStdString()), expected);
    }

    // How many characters "?" sees in a name: the name matches exactly that many "?".
    void questionMarkTakesOneWellFormedCharacter_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("characters");
        QTest::newRow("ASCII letter") << QByteArray("a") << 1;
        QTest::newRow("two-byte e acute") << QByteArray("\xC3\xA9") << 1;
        QTest::newRow("three-byte euro sign") << QByteArray("\xE2\x82\xAC") << 1;
        QTest::newRow("four-byte emoji") << QByteArray("\xF0\x9F\x98\x80") << 1;
        QTest::newRow("U+10FFFF, the last code point") << QByteArray("\xF4\x8F\xBF\xBF") << 1;
        QTest::newRow("U+0800, the smallest three-byte value") << QByteArray("\xE0\xA0\x80") << 1;
        QTest::newRow("U+D7FF, just below the surrogates") << QByteArray("\xED\x9F\xBF") << 1;
        QTest::newRow("U+E000, just above the surrogates") << QByteArray("\xEE\x80\x80") << 1;
        QTest::newRow("U+10000, the smallest four-byte value") << QByteArray("\xF0\x90\x80\x80") << 1;
        // Each byte of a malformed sequence counts as one character, so FF 80 80 is three.
        QTest::newRow("lead byte FF") << QByteArray("\xFF\x80\x80") << 3;
        QTest::newRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << 4;
        // F8 is no lead byte, so these five bytes make five characters.
        QTest::newRow("lead byte F8") << QByteArray("\xF8\x88\x80\x80\x80") << 5;
        QTest::newRow("overlong slash C0 AF") << QByteArray("\xC0\xAF") << 2;
        QTest::newRow("overlong C1 BF") << QByteArray("\xC1\xBF") << 2;
        QTest::newRow("overlong three-byte NUL") << QByteArray("\xE0\x80\x80") << 3;
        QTest::newRow("overlong three-byte U+07FF") << QByteArray("\xE0\x9F\xBF") << 3;
        QTest::newRow("overlong four-byte U+FFFF") << QByteArray("\xF0\x8F\xBF\xBF") << 4;
        QTest::newRow("high surrogate U+D800") << QByteArray("\xED\xA0\x80") << 3;
        QTest::newRow("low surrogate U+DFFF") << QByteArray("\xED\xBF\xBF") << 3;
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 4;
        QTest::newRow("sequence cut short") << QByteArray("\xE2\x82") << 2;
        QTest::newRow("lead byte before ASCII") << QByteArray("\xC3" "A") << 2;
        QTest::newRow("stray continuation byte") << QByteArray("\x80") << 1;
        // FF is one character, and the e acute after it is one more.
        QTest::newRow("valid after invalid") << QByteArray("\xFF\xC3\xA9") << 2;
    }

    void questionMarkTakesOneWellFormedCharacter()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, characters);
        const std::string n = name.toStdString();
        // characters is at least 1 in every row, so characters - 1 never wraps around.
        QVERIFY(MatchStrings(n, std::string(static_cast<std::size_t>(characters), '?')));
        QVERIFY(!MatchStrings(n, std::string(static_cast<std::size_t>(characters) - 1, '?')));
        QVERIFY(!MatchStrings(n, std::string(static_cast<std::size_t>(characters) + 1, '?')));
        // A name's own bytes as a pattern always find it, whatever they are.
        QVERIFY(MatchStrings(n, n));
        // A star followed by the name's own bytes must also match the name through a prepared
        // filter.
        QVERIFY(PreparedFilter("*" + n).matches(n.c_str()));
    }

    void filterStrings_data()
    {
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<bool>("expected");
        // Each filter is tried on a.txt by both the per-file split and PreparedFilter. Pieces are
        // trimmed of blanks, tabs, CR and LF, so "* " matches here although MatchStrings rejects
        // it; an empty piece matches nothing.
        QTest::newRow("second piece trimmed") << QByteArray("*.doc; *.txt") << true;
        QTest::newRow("empty middle piece") << QByteArray("*.doc;;*.txt") << true;
        QTest::newRow("trailing separator") << QByteArray("*.doc;") << false;
        QTest::newRow("empty filter") << QByteArray("") << false;
        QTest::newRow("only separators and blanks") << QByteArray(" ; ;\t") << false;
        QTest::newRow("other case first") << QByteArray("*.TXT;*.txt") << true;
        QTest::newRow("other case only") << QByteArray("*.TXT") << false;
        QTest::newRow("blanks and tabs around") << QByteArray(" \t*.txt\r\n ") << true;
        QTest::newRow("exact name") << QByteArray("a.txt") << true;
        QTest::newRow("star trimmed") << QByteArray("* ") << true;
    }

    void filterStrings()
    {
        QFETCH(QByteArray, filter);
        QFETCH(bool, expected);
        SizeEngine engine;
        QCOMPARE(engine.FileMatchesFilter("a.txt", filter.toStdString()), expected);
        QCOMPARE(PreparedFilter(filter.toStdString()).matches("a.txt"), expected);
    }

    // The matcher must give the results of plain backtracking on every input.
    void agreesWithBacktracking()
    {
        // Fixed seed: a failing case reports the same name and pattern on every run.
        QRandomGenerator rng(20261216);
        // The alphabets mix whole characters, stray bytes and cut sequences such as a lone E0 lead
        // byte, so random joins give both valid and malformed UTF-8.
        const std::vector<std::string> names = {"a", "b", ".", "\xC3\xA9", "\xFF", "\x80", "\xE0", "\xED\xA0", "\xF4"};
        const std::vector<std::string> patterns = {"a", "b", ".", "*", "?", "\xC3\xA9", "\xFF", "\x80", "\xC3", "\xE0", "\x90"};
        for (int round = 0; round < 20000; ++round) {
            const std::string name = randomText(rng, names, 1, 7);
            // Patterns may be empty; names start at length 1 and never are.
            const std::string pattern = randomText(rng, patterns, 0, 6);
            if (MatchStrings(name, pattern) != reference(name, 0, pattern, 0))
                QFAIL(qPrintable(QStringLiteral("name '%1' pattern '%2'").arg(QString::fromStdString(name), QString::fromStdString(pattern))));
        }
    }

    // Preparing a filter once per walk must give what splitting it for every file gives. File
    // names are never empty.
    void preparedFilterAgreesWithPerFileSplit()
    {
        QRandomGenerator rng(42);
        const std::vector<std::string> names = {"a", "b", ".", "t", "x", "\xC3\xA9", "\xFF"};
        // Filter pieces include ';', blanks and tabs, so random joins exercise both splitting and
        // trimming.
        const std::vector<std::string> filters = {"*", "*.t", "*.tx", "a", "?", ";", " ", "*a*", "\t", ".t", "\xC3\xA9", "**"};
        SizeEngine engine;
        for (int round = 0; round < 5000; ++round) {
            const std::string filter = randomText(rng, filters, 0, 5);
            const PreparedFilter prepared(filter);
            // Eight names for each prepared filter, reusing it as a walk would.
            for (int k = 0; k < 8; ++k) {
                const std::string name = randomText(rng, names, 1, 6);
                if (prepared.matches(name.c_str()) != engine.FileMatchesFilter(name, filter))
                    QFAIL(qPrintable(QStringLiteral("name '%1' filter '%2'").arg(QString::fromStdString(name), QString::fromStdString(filter))));
            }
        }
    }

    // Backtracking takes exponential time on this; the matcher must answer at once.
    void manyStarsDoNotBacktrack()
    {
        const std::string name(5000, 'a');
        // Twelve "*a" and then "*b" against 5000 a's: there is no b, and plain backtracking would
        // try countless placements of the stars before failing.
        QVERIFY(!MatchStrings(name, "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
        QVERIFY(MatchStrings(name, "*a*a*a*a*a*a*a*a*a*a*a*a*a"));
        QVERIFY(!PreparedFilter("*a*a*a*a*a*a*a*a*a*a*a*a*b").matches(name.c_str()));
    }

    void splitPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("none") << "a" << QStringList{"a"};
        QTest::newRow("empty text") << "" << QStringList{""};
        // split keeps every empty piece, whether at the start, between doubled separators or at
        // the end; empty text gives one empty piece.
        QTest::newRow("leading, doubled, trailing") << ";a;;b;" << QStringList{"", "a", "", "b", ""};
    }

    void splitPieces()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        std::vector<std::string> list;
        split(text.toStdString(), ";", list);
        QStringList got;
        for (const std::string &p : list)
            got << QString::fromStdString(p);
        QCOMPARE(got, pieces);
    }
};

// QTEST_APPLESS_MAIN creates no application object, and none of these tests needs one.
QTEST_APPLESS_MAIN(TestMatcher)
#include "tst_matcher.moc"
