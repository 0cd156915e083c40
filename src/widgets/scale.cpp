/*
 * Keeps scale marks sorted by value, picks those that fit along a travel, and supplies the fixed
 * scale tables. Table rows are turned into marks and passed through ScaleMarkList::Add, which
 * gives each list its order and drops repeated values. ScaleTable builds all the tables on its
 * first call and afterwards only hands out references to them. SpacedMarks works on any sorted
 * list and returns indices into it, so its result is of use only with the same, unchanged list.
 */
#include "widgets/scale.h"

#include <algorithm>
#include <cmath>

// Each mark goes through Add, so the list can end up shorter than n. With n at 0 the pointer is
// not read.
ScaleMarkList::ScaleMarkList(const ScaleMark* marks, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        Add(marks[i]);
}

// Marks should enter through here, since the search below relies on the order. With 0, 5 and 10 in
// the list, 7 goes in before 10, while a second 5 is dropped and the first keeps its label and
// flags.
void ScaleMarkList::Add(const ScaleMark& mark)
{
    // A mark that is not finite has no place on a scale.
    if (!std::isfinite(mark.value))
        return;
    // Marks given in order (the usual case) are appended at once; others
    // are inserted at their place. The list stays sorted, so an equal value
    // is found by a binary search.
    if (empty() || back().value < mark.value) {
        // The test is strict, so a mark equal to the last one goes on to the search and is dropped
        // there.
        push_back(mark);
        return;
    }
    auto at = std::lower_bound(begin(), end(), mark.value,
                               [](const ScaleMark& m, double v) { return m.value < v; });
    if (at != end() && at->value == mark.value)
        return;
    insert(at, mark);
}

// One forward pass, with `kept` and `at` growing and shrinking together. With spacing 10 and minor
// marks at pixels 0, 4, 12, 18 and 20, it keeps 0, skips 4, keeps 12 and skips 18; the last, at
// 20, is 8 from 12, so 12 is removed and the result is indices 0 and 4.
std::vector<size_t> SpacedMarks(const std::vector<ScaleMark>& marks,
                                const std::function<double(double)>& pixel, double spacing, bool labelled)
{
    std::vector<size_t> kept;
    std::vector<double> at;  // pixel of each kept mark
    // The size stands for no mark at all: if labels are required and none has one, no index
    // matches it and the result is empty.
    size_t last = marks.size();
    for (size_t i = marks.size(); i-- > 0;)
        if (!labelled || !marks[i].label.empty()) {
            last = i;
            break;
        }
    for (size_t i = 0; i < marks.size(); ++i) {
        if (labelled && marks[i].label.empty())
            continue;
        // Distances are taken as absolute values below, so pixels that fall as the value rises
        // work as well.
        const double p = pixel(marks[i].value);
        const bool major = marks[i].flags & ScaleMark::kMajor;
        if (i == last) {
            // Clears room for the last mark by removing minor marks that are too close. It stops
            // at a major mark or at the first one, which the size test protects.
            while (kept.size() > 1 && std::fabs(p - at.back()) < spacing &&
                   !(marks[kept.back()].flags & ScaleMark::kMajor)) {
                kept.pop_back();
                at.pop_back();
            }
            // The distance is measured again after the removals. A minor last mark still too close
            // to a major or to the first is left out.
            if (major || kept.empty() || std::fabs(p - at.back()) >= spacing) {
                kept.push_back(i);
                at.push_back(p);
            }
            break;
        }
        // A major mark is kept at any distance, so two of them can lie closer than the spacing.
        if (major || kept.empty() || std::fabs(p - at.back()) >= spacing) {
            kept.push_back(i);
            at.push_back(p);
        }
    }
    return kept;
}

namespace {

// Flags for the rows below; they combine, as in M | R for a mark that is both.
constexpr int M = ScaleMark::kMajor;
constexpr int R = ScaleMark::kReference;

// Holds only a pointer to its label, so the text must last until the list is built, as the
// literals here do. The members are in another order than in ScaleMark, where the flags come
// before the label.
struct Row {
    double value;
    const char* label;
    int flags;
};

// The array's length is deduced from the argument, so a row can be added to a table without a
// count to update.
template <size_t N>
ScaleMarkList Build(const Row (&rows)[N])
{
    std::vector<ScaleMark> marks;
    for (const Row& r : rows)
        marks.push_back(ScaleMark{r.value, r.flags, wxString::FromUTF8(r.label)});
    return ScaleMarkList(marks.data(), marks.size());
}

// Unlabelled minor ticks from `from` to `to` (inclusive), step 1.
void Minor(std::vector<Row>& rows, int from, int to)
{
    // From -19 to -16 gives four ticks, filling the gap between -20 and -15.
    for (int v = from; v <= to; ++v)
        rows.push_back(Row{double(v), "", 0});
}

// The same conversion as Build, for rows whose number is known only at run time.
ScaleMarkList BuildVec(const std::vector<Row>& rows)
{
    std::vector<ScaleMark> marks;
    for (const Row& r : rows)
        marks.push_back(ScaleMark{r.value, r.flags, wxString::FromUTF8(r.label)});
    return ScaleMarkList(marks.data(), marks.size());
}

// A table's place in the result is its index in ScaleTable and must agree with ScaleTableIndex.
// Rows are written in ascending order, so Add can append each one.
std::vector<ScaleMarkList> BuildTables()
{
    std::vector<ScaleMarkList> t;
    static const Row t0[] = {{0, "0", M}, {50, "50", 0}, {100, "100", M}};
    // Rows with an empty label still give a tick, but SpacedMarks passes over them when only
    // labelled marks are asked for.
    static const Row t1[] = {{0, "0", M | R}, {1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0},   {5, "5", 0},
                             {6, "", 0},      {7, "", 0}, {8, "", 0}, {9, "", 0}, {10, "10", M}};
    static const Row t2[] = {{1, "1:1", M}, {1.5, "1.5:1", 0}, {2, "2:1", 0},  {3, "3:1", 0},
                             {5, "5:1", 0}, {10, "10:1", 0},   {20, "20:1", M}};
    static const Row t3[] = {{5, "5", M},     {10, "10", 0},   {25, "25", 0},  {50, "50", 0},
                             {100, "100", 0}, {250, "250", 0}, {500, "500", M}};
    static const Row t4[] = {{0.1, "0,1", M}, {2.5, "2,5", 0}, {5, "5", 0},   {10, "10", 0},
                             {20, "20", 0},   {30, "30", 0},   {50, "50", 0}, {100, "100", M}};
    // The label is free text: the value 1000 places the mark and "1s" is what is drawn.
    static const Row t5[] = {{5, "5", M},     {100, "100", 0},   {250, "250", 0}, {500, "500", 0},
                             {1000, "1s", 0}, {2500, "2,5s", 0}, {5000, "5s", M}};
    static const Row t6[] = {{0.5, "0,5", M}, {2.5, "2,5", 0}, {5, "5", 0},   {10, "10", 0},
                             {20, "20", 0},   {30, "30", 0},   {50, "50", 0}, {100, "100", M}};
    static const Row t7[] = {{40, "40", M},   {60, "60", 0},   {80, "80", 0},   {100, "100", 0},
                             {120, "120", 0}, {140, "140", 0}, {150, "150", 0}, {160, "160", 0},
                             {170, "170", 0}, {180, "180", M}};
    static const Row t8[] = {{-53, "-53", M}, {-30, "-30", 0}, {-20, "-20", 0}, {-10, "-10", 0},
                             {0, "0", 0},     {5, "5", 0},     {10, "10", 0},   {15, "15", 0},
                             {20, "20", 0},   {27, "27", M}};
    static const Row t9[] = {{-56, "-56", M}, {-40, "-40", 0}, {-30, "-30", 0}, {-20, "-20", 0},
                             {-10, "-10", 0}, {0, "0", 0},     {5, "5", 0},     {10, "10", 0},
                             {15, "15", 0},   {20, "20", 0},   {24, "24", M}};
    static const Row t10[] = {{-59, "-59", M}, {-40, "-40", 0}, {-30, "-30", 0},
                              {-20, "-20", 0}, {-10, "-10", 0}, {0, "0", 0},
                              {10, "10", 0},   {15, "15", 0},   {21, "21", M}};
    static const Row t11[] = {{-62, "-62", M}, {-40, "-40", 0}, {-30, "-30", 0}, {-20, "-20", 0},
                              {-10, "-10", 0}, {0, "0", 0},     {5, "5", 0},     {10, "10", 0},
                              {15, "15", 0},   {18, "18", M}};
    static const Row t12[] = {{-80, "-80", M}, {-60, "-60", 0}, {-50, "-50", 0}, {-40, "-40", 0},
                              {-30, "-30", 0}, {-20, "-20", 0}, {-12, "-12", 0}, {-6, "-6", 0},
                              {-3, "-3", 0},   {0, "0", M}};
    // R alone does not make a mark major for SpacedMarks; the 0 is kept here because it comes
    // first.
    static const Row t13[] = {{0, "0", R}, {1, "1", 0},   {2, "2", 0},   {3, "3", 0},  {4, "4", 0},
                              {5, "5", 0}, {10, "10", 0}, {20, "20", 0}, {30, "30", 0}};
    static const Row t14[] = {{0, "0", R},     {100, "100", 0}, {250, "250", 0},
                              {500, "500", 0}, {1000, "1s", 0}, {1500, "1,5s", 0}};
    static const Row t15[] = {{-15, "-15", 0}, {-12, "-12", 0}, {-9, "-9", 0}, {-6, "-6", 0},
                              {-3, "-3", 0},   {0, "0", M | R}, {3, "+3", 0},  {6, "+6", 0},
                              {9, "+9", 0},    {12, "+12", 0},  {15, "+15", 0}};
    static const Row t16[] = {{0.03, "0.03", M}, {0.333, "1/3", 0}, {0.5, "1/2", M | R},
                              {1, "1", 0},       {2, "2", 0},       {3, "3", 0},
                              {4, "4", 0},       {5, "5", 0},       {6.5, "6.5", M}};
    static const Row t17[] = {{0.1, "0.1", M}, {1, "1", 0},   {2.5, "2.5", M | R}, {4, "4", 0},
                              {8, "8", 0},     {16, "16", 0}, {32, "32", 0},       {48, "48", M}};
    static const Row t18[] = {{-40, "-40", M}, {-20, "-20", 0}, {-6, "-6", 0},
                              {-3, "", 0},     {0, "0", M | R}, {3, "", 0},
                              {6, "+6", 0},    {10, "+10", 0},  {15, "+15", M}};
    static const Row t19[] = {{10, "10", M},     {100, "100", 0},     {250, "250", 0},
                              {500, "500", 0},   {1000, "1k", M | R}, {3500, "3k5", 0},
                              {10000, "10k", 0}, {15000, "15k", 0},   {22000, "22k", M}};
    // Neither end is major: -80 is kept as the first mark, and 15 can displace 10 but not the
    // major 0.
    static const Row t22[] = {{-80, "-80", 0}, {-70, "-70", 0}, {-60, "-60", 0}, {-50, "-50", 0},
                              {-40, "-40", 0}, {-30, "-30", 0}, {-20, "-20", 0}, {-10, "-10", 0},
                              {0, "0", M | R}, {10, "10", 0},   {15, "15", 0}};

    // The two meter scales share everything below 0 dB but the -45 label.
    auto meter = [](bool wide) {
        // Three spaces are not an empty label, so in the wide scale -45 counts as labelled and
        // takes up room in SpacedMarks, though nothing visible is drawn.
        std::vector<Row> rows = {{-60, "-60", M}, {-50, "-50", M}, {-45, wide ? "   " : "", 0},
                                 {-40, "-40", M}, {-35, "-35", M}, {-30, "-30", M},
                                 {-25, "-25", M}, {-20, "-20", M}};
        Minor(rows, -19, -16);
        rows.push_back({-15, "-15", M});
        Minor(rows, -14, -11);
        rows.push_back({-10, "-10", M});
        Minor(rows, -9, -6);
        rows.push_back({-5, "-5", M});
        Minor(rows, -4, -1);
        rows.push_back({0, "0", M});
        if (wide) {
            Minor(rows, 1, 4);
            rows.push_back({5, "5", M});
            Minor(rows, 6, 9);
            rows.push_back({10, "10", M});
        }
        return BuildVec(rows);
    };

    // The order of these calls sets the indices; the two meter scales take 20 and 21, between t19
    // and t22.
    t.push_back(Build(t0));
    t.push_back(Build(t1));
    t.push_back(Build(t2));
    t.push_back(Build(t3));
    t.push_back(Build(t4));
    t.push_back(Build(t5));
    t.push_back(Build(t6));
    t.push_back(Build(t7));
    t.push_back(Build(t8));
    t.push_back(Build(t9));
    t.push_back(Build(t10));
    t.push_back(Build(t11));
    t.push_back(Build(t12));
    t.push_back(Build(t13));
    t.push_back(Build(t14));
    t.push_back(Build(t15));
    t.push_back(Build(t16));
    t.push_back(Build(t17));
    t.push_back(Build(t18));
    t.push_back(Build(t19));
    t.push_back(meter(true));
    t.push_back(meter(false));
    t.push_back(Build(t22));
    return t;
}

}  // namespace

const ScaleMarkList& ScaleTable(int index)
{
    // Built on first use (wxString must not be built before the toolkit's
    // own static objects).
    static const std::vector<ScaleMarkList> tables = BuildTables();
    // Static, so that the reference returned for a bad index stays valid, as those into the
    // constant tables do.
    static const ScaleMarkList empty;
    if (index < 0 || index >= int(tables.size()))
        return empty;
    return tables[index];
}
