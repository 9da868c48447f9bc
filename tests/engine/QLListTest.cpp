/*
 * Checks a linked list and its two variants, one that refuses duplicates and one that owns the
 * objects its pointers refer to. Most tests build a small list, edit it and compare the contents
 * with a literal vector, often read twice: once through iterators and once by index, since indexed
 * access depends on a cached cursor that an edit could leave stale. A long run of random edits
 * then compares the list with a std::vector after every step. Ownership is checked by counting
 * live elements and by logging the order in which objects are deleted.
 */
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "engine/QLListUnique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

QLList<int> MakeList(std::initializer_list<int> values) {
    QLList<int> list;
    for (int value : values)
        list.InsertLast(value);
    return list;
}

// Reads through the iterators, independent of the indexed walk.
template<class T>
std::vector<T> Values(const QLList<T>& list) {
    return std::vector<T>(list.begin(), list.end());
}

// Reads through operator[], which goes through the cached cursor.
std::vector<int> IndexedValues(const QLList<int>& list) {
    std::vector<int> values;
    for (int i = 0; i < list.Count(); ++i)
        values.push_back(list[i]);
    return values;
}

static_assert(std::bidirectional_iterator<QLList<int>::iterator>);
static_assert(std::bidirectional_iterator<QLList<int>::const_iterator>);

TEST(QLList, StartsEmptyAndAppendsInOrder) {
    QLList<int> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.begin(), list.end());

    list.InsertLast(1);
    list.InsertLast(2);
    list.InsertFirst(0);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(IndexedValues(list), (std::vector<int>{0, 1, 2}));
}

// One row of the insertion tables: the starting contents, the position, and the contents expected
// afterwards. What gets inserted is fixed by the test that holds the table.
struct InsertCase {
    std::vector<int> initial;
    int index;
    std::vector<int> expected;
};

// A list of n elements has n + 1 insert positions, and an index just outside them wraps round.
// With three elements there are four positions, so -1 becomes 3 (the end) and 4 becomes 0 (the
// front).
TEST(QLList, InsertValuePositions) {
    const InsertCase cases[] = {
        {{}, 0, {9}},                   // index 0 of an empty list
        {{1, 2, 3}, 3, {1, 2, 3, 9}},   // index == count appends
        {{1, 2, 3}, 0, {9, 1, 2, 3}},
        {{1, 2, 3}, 1, {1, 9, 2, 3}},
        {{1, 2, 3}, 2, {1, 2, 9, 3}},
        {{1, 2, 3}, -1, {1, 2, 3, 9}},  // wraps onto the end position
        {{1, 2, 3}, 4, {9, 1, 2, 3}},   // count + 1 wraps onto the first
        {{}, -1, {9}},
    };
    for (const InsertCase& c : cases) {
        QLList<int> list;
        for (int value : c.initial)
            list.InsertLast(value);
        list.Insert(9, c.index);
        EXPECT_EQ(Values(list), c.expected) << "index " << c.index << " into " << c.initial.size();
        EXPECT_EQ(IndexedValues(list), c.expected) << "index " << c.index;
    }
}

// The argument refers to an element inside the list being changed, so its value must survive the
// insertion. From a b c, putting element 2 in front gives c a b c, appending element 1 gives c a b
// c a, and putting element 2 in front gives b c a b c a.
TEST(QLList, InsertOwnElementCopiesIt) {
    QLList<std::string> list;
    for (const char* value : {"a", "b", "c"})
        list.InsertLast(value);
    list.Insert(list[2], 0);
    list.InsertLast(list[1]);
    list.InsertFirst(list[2]);
    EXPECT_EQ(Values(list), (std::vector<std::string>{"b", "c", "a", "b", "c", "a"}));
}

TEST(QLList, InsertListPositions) {
    const InsertCase cases[] = {
        {{}, 0, {7, 8}},
        {{1, 2}, 0, {7, 8, 1, 2}},
        {{1, 2}, 1, {1, 7, 8, 2}},
        {{1, 2}, 2, {1, 2, 7, 8}},
        {{1, 2}, -1, {1, 2, 7, 8}},
    };
    // One source list serves every row, so an insertion that moved its nodes out instead of
    // copying would spoil the rows after it.
    const QLList<int> other = MakeList({7, 8});
    for (const InsertCase& c : cases) {
        QLList<int> list;
        for (int value : c.initial)
            list.InsertLast(value);
        list.Insert(other, c.index);
        EXPECT_EQ(Values(list), c.expected) << "index " << c.index;
        EXPECT_EQ(IndexedValues(list), c.expected) << "index " << c.index;
    }
    EXPECT_EQ(Values(other), (std::vector<int>{7, 8}));

    QLList<int> list = MakeList({1, 2});
    // An empty source leaves the target as it was, even at a position in the middle.
    list.Insert(QLList<int>(), 1);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
}

// Source and target are the same list, so the insertion must stop after the elements that were
// there at the start. At index 1, the list 1 2 3 is split after the 1 and receives a full 1 2 3
// before its old 2 3.
TEST(QLList, InsertListIntoItself) {
    const InsertCase cases[] = {
        {{1, 2, 3}, 0, {1, 2, 3, 1, 2, 3}},
        {{1, 2, 3}, 1, {1, 1, 2, 3, 2, 3}},
        {{1, 2, 3}, 3, {1, 2, 3, 1, 2, 3}},
        {{}, 0, {}},
    };
    for (const InsertCase& c : cases) {
        QLList<int> list;
        for (int value : c.initial)
            list.InsertLast(value);
        list.Insert(list, c.index);
        EXPECT_EQ(Values(list), c.expected) << "index " << c.index;
        EXPECT_EQ(IndexedValues(list), c.expected) << "index " << c.index;
    }
}

// An inclusive range to remove from the list 0 1 2 3 4, and what remains. A last index one below
// the first means an empty range.
struct DeleteCase {
    int first;
    int last;
    std::vector<int> expected;
};

// The rows cover the head, the tail, the middle and the whole list, since each leaves different
// end links to repair. The range 1 to 3 leaves 0 and 4, and the empty range 5, 4 shows that the
// first index may equal the count when nothing is removed.
TEST(QLList, DeleteRange) {
    const DeleteCase cases[] = {
        {2, 2, {0, 1, 3, 4}},  // (i, i) removes one
        {2, 1, {0, 1, 2, 3, 4}},  // (i, i - 1) removes none
        {0, -1, {0, 1, 2, 3, 4}},
        {5, 4, {0, 1, 2, 3, 4}},
        {0, 0, {1, 2, 3, 4}},
        {4, 4, {0, 1, 2, 3}},
        {1, 3, {0, 4}},
        {3, 4, {0, 1, 2}},
        {0, 4, {}},
    };
    for (const DeleteCase& c : cases) {
        QLList<int> list = MakeList({0, 1, 2, 3, 4});
        list.Delete(c.first, c.last);
        EXPECT_EQ(Values(list), c.expected) << c.first << ".." << c.last;
        EXPECT_EQ(IndexedValues(list), c.expected) << c.first << ".." << c.last;
        EXPECT_EQ(list.Count(), static_cast<int>(c.expected.size()));
    }
}

TEST(QLList, DeleteSingleAndFirst) {
    QLList<int> list = MakeList({0, 1, 2, 3});
    list.Delete(1);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 2, 3}));
    list.DeleteFirst();
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3}));
    list.Delete(1);
    list.DeleteFirst();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.begin(), list.end());
    // Appending after the list has been emptied fails if a link or the cursor still refers to a
    // removed node.
    list.InsertLast(5);
    EXPECT_EQ(IndexedValues(list), (std::vector<int>{5}));
}

TEST(QLList, SwapExchangesValuesInPlace) {
    QLList<int> list = MakeList({0, 1, 2, 3});
    // These addresses are taken before the swap so that the test can tell exchanged values from
    // relinked nodes.
    int* pSecond = &list[1];
    int* pLast = &list[3];
    list.Swap(1, 3);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 3, 2, 1}));
    // The nodes stay: the same storage now holds the other value.
    EXPECT_EQ(&list[1], pSecond);
    EXPECT_EQ(&list[3], pLast);

    // Swapping an element with itself must keep its value, and the next call shows that the larger
    // index may come first.
    list.Swap(2, 2);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 3, 2, 1}));
    list.Swap(3, 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 2, 0}));
}

// Growing appends zero or null elements at the end, and shrinking removes from the end, so the
// leading elements keep their values and order.
TEST(QLList, Resize) {
    QLList<int> list = MakeList({4, 5, 6});
    list.Resize(3);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 5, 6}));
    list.Resize(5);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 5, 6, 0, 0}));
    list.Resize(2);
    EXPECT_EQ(Values(list), (std::vector<int>{4, 5}));
    list.Resize(0);
    EXPECT_TRUE(list.IsEmpty());

    int object = 0;
    QLList<int*> pointers;
    pointers.InsertLast(&object);
    pointers.Resize(3);
    EXPECT_EQ(Values(pointers), (std::vector<int*>{&object, nullptr, nullptr}));
}

// The value 1 sits at indices 1 and 3 and the lower one is returned. An absent value gives -1, as
// does a search of an empty list.
TEST(QLList, FindReturnsFirstIndex) {
    const QLList<int> list = MakeList({3, 1, 4, 1, 5});
    EXPECT_EQ(list.Find(3), 0);
    EXPECT_EQ(list.Find(1), 1);
    EXPECT_EQ(list.Find(5), 4);
    EXPECT_EQ(list.Find(9), -1);
    EXPECT_EQ(QLList<int>().Find(0), -1);
}

// A list and its own prefix are compared in both orders, because a comparison that stops at the
// end of one operand would call them equal in one of them.
TEST(QLList, Equality) {
    EXPECT_TRUE(MakeList({}) == MakeList({}));
    EXPECT_TRUE(MakeList({1, 2, 3}) == MakeList({1, 2, 3}));
    EXPECT_FALSE(MakeList({1, 2, 3}) == MakeList({1, 2}));
    EXPECT_FALSE(MakeList({1, 2}) == MakeList({1, 2, 3}));
    EXPECT_FALSE(MakeList({1, 2, 3}) == MakeList({1, 5, 3}));
    EXPECT_FALSE(MakeList({}) == MakeList({0}));
}

TEST(QLList, CopiesAreIndependent) {
    QLList<std::string> original;
    original.InsertLast("x");
    original.InsertLast("y");

    QLList<std::string> copy(original);
    copy[0] = "changed";
    copy.InsertLast("z");
    EXPECT_EQ(Values(original), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Values(copy), (std::vector<std::string>{"changed", "y", "z"}));

    // The target holds three elements and the source two, so the assignment must also get rid of
    // the surplus one.
    copy = original;
    EXPECT_TRUE(copy == original);
    copy[1] = "other";
    EXPECT_EQ(original[1], "y");

    // The alias refers to the same list, making this a self-assignment. Clearing the target before
    // reading the source would lose both elements.
    const QLList<std::string>& alias = copy;
    copy = alias;
    EXPECT_EQ(Values(copy), (std::vector<std::string>{"x", "other"}));

    QLList<std::string> moved(std::move(copy));
    EXPECT_EQ(Values(moved), (std::vector<std::string>{"x", "other"}));
    // Appending and then reading index 2 shows that the list built by the move has a usable tail
    // and count.
    moved.InsertLast("w");
    EXPECT_EQ(moved[2], "w");
    EXPECT_EQ(moved.Count(), 3);
}

TEST(QLList, IteratorsWalkBothWaysAndWrite) {
    QLList<int> list = MakeList({1, 2, 3});
    for (int& value : list)
        value *= 10;
    EXPECT_EQ(Values(list), (std::vector<int>{10, 20, 30}));

    std::vector<int> backwards;
    // The iterator is stepped back before it is read, so the walk can start at the end position
    // without dereferencing it, and it stops once the first element has been read.
    for (auto it = list.end(); it != list.begin();)
        backwards.push_back(*--it);
    EXPECT_EQ(backwards, (std::vector<int>{30, 20, 10}));

    // A mutable iterator must convert to a const one and still compare equal to it.
    QLList<int>::const_iterator constIt = list.begin();
    EXPECT_EQ(*constIt, 10);
    EXPECT_TRUE(constIt == list.begin());
}

// Every element ever built is destroyed exactly once, whatever operation
// removes it.
struct Counted {
    static inline int liveCount = 0;
    int value;
    explicit Counted(int v = 0) : value(v) { ++liveCount; }
    Counted(const Counted& other) : value(other.value) { ++liveCount; }
    // Assignment overwrites an object that already exists, so the live count stays as it is.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --liveCount; }
};

TEST(QLList, ElementsAreDestroyedOnce) {
    Counted::liveCount = 0;
    {
        QLList<Counted> list;
        for (int i = 0; i < 6; ++i)
            list.InsertLast(Counted(i));
        list.Insert(list, 2);
        list.Delete(1, 3);
        list.DeleteFirst();
        list.Resize(12);
        list.Resize(4);
        QLList<Counted> copy(list);
        copy = list;
        // The list goes from 6 elements to 12 by inserting itself, to 9 by the range 1 to 3, to 8
        // by removing the first, then up to 12 and down to 4. With the four in the copy that makes
        // 8, and destroying the list leaves the copy's 4.
        EXPECT_EQ(Counted::liveCount, 8);
        list.Destroy();
        EXPECT_EQ(Counted::liveCount, 4);
    }
    EXPECT_EQ(Counted::liveCount, 0);
}

// Indexed access through the cached cursor must agree with a plain model
// across any mix of edits and access patterns.
TEST(QLList, IndexedAccessMatchesModelUnderRandomEdits) {
    // The fixed seed makes a failing step repeatable with the same standard library.
    std::mt19937 random(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    QLList<int> list;
    std::vector<int> model;
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        // The size before this step's edit, which bounds the indices drawn below.
        const int n = static_cast<int>(model.size());
        switch (pick(0, 9)) {
        case 0: {
            // Both bounds of a draw are inclusive, so n itself can come up, which inserts at the
            // end.
            const int index = pick(0, n);
            list.Insert(next, index);
            // The counter advances here, after the list has taken the same value, so both sides
            // receive the same number and later insertions get a fresh one.
            model.insert(model.begin() + index, next++);
            break;
        }
        case 1:
            list.InsertFirst(next);
            model.insert(model.begin(), next++);
            break;
        case 2:
            list.InsertLast(next);
            model.push_back(next++);
            break;
        case 3:
            if (n > 0) {
                const int first = pick(0, n - 1);
                // The last index may be one below the first, giving an empty range, and is capped
                // at the final element. With n = 5 and first = 3 it lies between 2 and 4.
                const int last = pick(first - 1, std::min(n - 1, first + 3));
                list.Delete(first, last);
                // The list's range is inclusive while erase takes a half-open one, hence the + 1.
                // An empty range such as 3, 2 becomes an erase from 3 to 3.
                model.erase(model.begin() + first, model.begin() + last + 1);
            }
            break;
        case 4:
            if (n > 0) {
                list.DeleteFirst();
                model.erase(model.begin());
            }
            break;
        case 5:
            if (n > 0) {
                const int i = pick(0, n - 1);
                const int j = pick(0, n - 1);
                list.Swap(i, j);
                std::swap(model[i], model[j]);
            }
            break;
        case 6: {
            // Sizes up to three above the present one mix growth with shrinking, down to zero.
            // Both containers fill new places with 0.
            const int size = pick(0, n + 3);
            list.Resize(size);
            model.resize(size);
            break;
        }
        case 7: {
            const int index = pick(0, n);
            if (pick(0, 3) == 0) {
                list.Insert(list, index);
                // A vector may not insert a range of its own iterators, so the model works from a
                // copy taken before the change.
                const std::vector<int> before = model;
                model.insert(model.begin() + index, before.begin(), before.end());
            } else {
                QLList<int> other;
                std::vector<int> inserted;
                // Between zero and three new values are gathered, so an empty source list also
                // turns up.
                for (int k = pick(0, 3); k > 0; --k) {
                    other.InsertLast(next);
                    inserted.push_back(next++);
                }
                list.Insert(other, index);
                model.insert(model.begin() + index, inserted.begin(), inserted.end());
            }
            break;
        }
        default:
            // Scattered reads move the cursor around.
            for (int k = 0; k < 3 && n > 0; ++k) {
                const int index = pick(0, n - 1);
                ASSERT_EQ(list[index], model[index]) << "step " << step;
            }
            break;
        }

        ASSERT_EQ(list.Count(), static_cast<int>(model.size())) << "step " << step;
        // Full indexed walks, forward on one step in seven and backward on the next, drive the
        // cursor in both directions. On the other steps it stays where the edit or the scattered
        // reads left it, so that the next edit meets it in varied places.
        if (step % 7 == 0) {
            ASSERT_EQ(IndexedValues(list), model) << "step " << step;
        } else if (step % 7 == 1) {
            for (int i = list.Count() - 1; i >= 0; --i)
                ASSERT_EQ(list[i], model[i]) << "step " << step;
        }
        ASSERT_EQ(Values(list), model) << "step " << step;
    }
}

// Uniqueness is judged on the pointer values, and null counts as a value like the others: the
// second null is refused just as the second &a is.
TEST(QLListUnique, InsertLastAppendsOnlyAbsentValues) {
    int a = 0, b = 0, c = 0;
    QLListUnique<int*> list;
    list.InsertLast(&a);
    list.InsertLast(&b);
    list.InsertLast(&a);
    list.InsertLast(nullptr);
    list.InsertLast(nullptr);
    EXPECT_EQ(Values(list), (std::vector<int*>{&a, &b, nullptr}));

    QLList<int*> other;
    for (int* p : {&c, &b, &c, &a, &c})
        other.InsertLast(p);
    list.InsertLast(other);
    // Present values keep their position; a repeated new value is added once.
    EXPECT_EQ(Values(list), (std::vector<int*>{&a, &b, nullptr, &c}));

    // Appending the list to itself finds every value present, so nothing is added.
    list.InsertLast(list);
    EXPECT_EQ(Values(list), (std::vector<int*>{&a, &b, nullptr, &c}));
}

// Records the order in which owned objects are deleted.
struct Owned {
    int id;
    // The destructor writes through this pointer, so the log must outlive the object.
    std::vector<int>* pLog;
    ~Owned() { pLog->push_back(id); }
};

// Supplies lists of owned objects that report their deletion to one shared log. The tests keep
// their lists local, so whatever a list still owns is deleted while the log exists.
class QLListAutoDeleteTest : public ::testing::Test {
protected:
    // Entries 0..count-1 are objects with that id, except the null indices.
    void Fill(QLListAutoDelete<Owned*>& list, int count, std::initializer_list<int> nullIndices = {}) {
        for (int i = 0; i < count; ++i) {
            bool isNull = false;
            for (int n : nullIndices)
                isNull = isNull || n == i;
            list.InsertLast(isNull ? nullptr : new Owned{i, &deleted});
        }
    }

    std::vector<int> Ids(const QLList<Owned*>& list) {
        std::vector<int> ids;
        // Null entries appear as -1, which cannot be mistaken for an object because the ids start
        // at 0.
        for (Owned* p : list)
            ids.push_back(p ? p->id : -1);
        return ids;
    }

    std::vector<int> deleted;
};

// A copy would hold the same pointers, and both lists would then delete the same objects, so
// copying and assigning must not compile.
static_assert(!std::is_copy_constructible_v<QLListAutoDelete<int*>>);
static_assert(!std::is_copy_assignable_v<QLListAutoDelete<int*>>);

TEST_F(QLListAutoDeleteTest, DestroyDeletesNonNullFrontToBack) {
    QLListAutoDelete<Owned*> list;
    Fill(list, 5, {1, 3});
    list.Destroy();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(deleted, (std::vector<int>{0, 2, 4}));
}

TEST_F(QLListAutoDeleteTest, DeleteRemovesAndDeletes) {
    QLListAutoDelete<Owned*> list;
    Fill(list, 6, {4});
    list.Delete(2);
    EXPECT_EQ(deleted, (std::vector<int>{2}));
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 3, -1, 5}));

    // The entry goes although there is no object to delete, so the log stays unchanged.
    list.Delete(3);  // the null entry
    EXPECT_EQ(deleted, (std::vector<int>{2}));
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 3, 5}));

    list.Delete(1, 0);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 3, 5}));
    // Positions 1 and 2 now hold the objects with ids 1 and 3, which are logged in that order
    // after the earlier 2.
    list.Delete(1, 2);
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 5}));
}

TEST_F(QLListAutoDeleteTest, ResizeGrowsWithNullsAndShrinkDeletes) {
    QLListAutoDelete<Owned*> list;
    Fill(list, 2);
    list.Resize(4);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_TRUE(deleted.empty());

    // A slot created by growing starts out null, so storing a pointer there loses nothing, and the
    // list owns the new object from then on.
    list[2] = new Owned{7, &deleted};
    list.Resize(1);
    EXPECT_EQ(Ids(list), (std::vector<int>{0}));
    // Shrinking to one entry deletes front to back from position 1: object 1, then object 7, while
    // the null at position 3 adds nothing to the log.
    EXPECT_EQ(deleted, (std::vector<int>{1, 7}));
}

TEST_F(QLListAutoDeleteTest, DestructorDeletesAndDetachedEntriesSurvive) {
    Owned* pKept = nullptr;
    {
        QLListAutoDelete<Owned*> list;
        Fill(list, 4, {2});
        // Taking an entry out with the plain removal hands the object back.
        pKept = list[0];
        // Unlike Delete, this removes the entry without deleting its object, which is why the
        // pointer is saved first.
        list.DeleteFirst();
    }
    // Leaving the scope deletes objects 1 and 3. The null at 2 is skipped, and 0 is missing
    // because its entry had been taken out.
    EXPECT_EQ(deleted, (std::vector<int>{1, 3}));
    ASSERT_NE(pKept, nullptr);
    EXPECT_EQ(pKept->id, 0);
    // The test owns the detached object now. Deleting it adds 0 to the log, so this has to come
    // after the log is compared.
    delete pKept;
}

}  // namespace
