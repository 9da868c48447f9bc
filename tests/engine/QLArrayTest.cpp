/*
 * Checks a growable array and its variant that deletes the objects its pointers refer to. Many
 * tests build their array with MakeArray, which hands it over with the changed flag cleared, then
 * mutate it and compare a snapshot taken by Values. Object lifetimes are observed from outside the
 * array: Counted keeps a static number of live objects, and Owned writes its id to a log when
 * destroyed. Capacity and the data pointer are compared where an operation must keep its block.
 */
#include "engine/QLArray.h"
#include "engine/QLArrayAutoDelete.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace {

template<class T>
QLArray<T> MakeArray(std::initializer_list<T> values) {
    QLArray<T> array;
    for (const T& value : values)
        array.InsertLast(value);
    // The insertions above raised the flag. Clearing it lets a test attribute a later change to
    // its own call.
    array.SetChanged(false);
    return array;
}

template<class T>
std::vector<T> Values(const QLArray<T>& array) {
    // Copies through begin and end, so the iterators are exercised along with the contents.
    return std::vector<T>(array.begin(), array.end());
}

TEST(QLArray, AppendsContiguously) {
    QLArray<int> array;
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.begin(), array.end());
    for (int i = 0; i < 100; ++i)
        array.InsertLast(i * 3);
    EXPECT_EQ(array.Count(), 100);
    EXPECT_FALSE(array.IsEmpty());
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(array[i], i * 3);
        // Checked after the growth is over, so it also shows that the elements moved together into
        // one block.
        EXPECT_EQ(&array[i], array.Data() + i);
    }
}

TEST(QLArray, AppendOwnElementWhileGrowing) {
    // Appending an element of the array itself when the block is full must
    // copy it before the old block is released.
    QLArray<std::string> array;
    // Forty characters do not fit the small-string buffer of the common standard libraries, so
    // each copy owns heap memory.
    array.InsertLast(std::string(40, 'a'));
    for (int i = 0; i < 40; ++i) {
        // At full capacity the argument refers into the block about to be replaced. Otherwise it
        // refers to the last element, right beside the new slot.
        if (array.Count() == array.Capacity())
            array.InsertLast(array[0]);
        else
            array.InsertLast(array[array.Count() - 1]);
    }
    EXPECT_EQ(array.Count(), 41);
    for (const std::string& value : array)
        EXPECT_EQ(value, std::string(40, 'a'));
}

// One insertion: `other` goes in front of position `index` of `initial`, giving `expected`.
struct InsertCase {
    std::vector<int> initial;
    std::vector<int> other;
    int index;
    std::vector<int> expected;
};

TEST(QLArray, InsertArrayPositions) {
    const InsertCase cases[] = {
        {{}, {7, 8}, 0, {7, 8}},
        {{1, 2, 3}, {7, 8}, 0, {7, 8, 1, 2, 3}},  // every element moves up by 2
        {{1, 2, 3}, {7, 8}, 1, {1, 7, 8, 2, 3}},
        {{1, 2, 3}, {7, 8}, 3, {1, 2, 3, 7, 8}},  // index == count appends
        {{1, 2, 3}, {7}, 2, {1, 2, 7, 3}},
        {{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12}, 2, {1, 2, 8, 9, 10, 11, 12, 3, 4, 5, 6, 7}},
    };
    // In the second row three elements move up by 2, so source and target overlap: element 0 lands
    // on slot 2, whose old value must have been moved already. In the last row the five elements
    // from index 2 move up by exactly five.
    for (const InsertCase& c : cases) {
        QLArray<int> array;
        for (int value : c.initial)
            array.InsertLast(value);
        QLArray<int> other;
        for (int value : c.other)
            other.InsertLast(value);
        // Filling the array raised the flag; without this the IsChanged check below would prove
        // nothing about Insert.
        array.SetChanged(false);
        array.Insert(other, c.index);
        EXPECT_EQ(Values(array), c.expected) << "index " << c.index;
        EXPECT_TRUE(array.IsChanged());
        EXPECT_EQ(Values(other), c.other);
    }
}

TEST(QLArray, InsertEmptyArrayChangesNothing) {
    QLArray<int> array = MakeArray({1, 2, 3});
    const int* pData = array.Data();
    array.Insert(QLArray<int>(), 1);
    array.Insert(QLArray<int>(), 3);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(array.IsChanged());
    // An unchanged pointer shows that inserting nothing did not reallocate.
    EXPECT_EQ(array.Data(), pData);

    QLArray<int> empty;
    // Source and target are the same object here, and empty as well.
    empty.Insert(empty, 0);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsChanged());
}

TEST(QLArray, InsertArrayIntoItself) {
    for (int index = 0; index <= 3; ++index) {
        QLArray<std::string> array = MakeArray<std::string>({"a", "b", "c"});
        // The source shifts while it is being read, and may move to a new block. At index 1 the
        // result must be a, a, b, c, b, c.
        array.Insert(array, index);
        std::vector<std::string> expected{"a", "b", "c"};
        // The vector takes its values from a list, because a standard vector must not be given a
        // range of its own elements to insert.
        expected.insert(expected.begin() + index, {"a", "b", "c"});
        EXPECT_EQ(Values(array), expected) << "index " << index;
    }
}

TEST(QLArray, DeleteResizeDestroyFind) {
    QLArray<int> array = MakeArray({5, 6, 7, 6, 8});
    // The value 6 sits at 1 and 3, and Find gives the lower index. A missing value gives -1.
    EXPECT_EQ(array.Find(6), 1);
    EXPECT_EQ(array.Find(8), 4);
    EXPECT_EQ(array.Find(9), -1);

    array.Delete(0);
    EXPECT_EQ(Values(array), (std::vector<int>{6, 7, 6, 8}));
    // Four elements are left, so this removes the last one; the next call removes from the middle.
    array.Delete(3);
    EXPECT_EQ(Values(array), (std::vector<int>{6, 7, 6}));
    array.Delete(1);
    EXPECT_EQ(Values(array), (std::vector<int>{6, 6}));

    // Growing fills the new slots with zero, and shrinking keeps the front.
    array.Resize(5);
    EXPECT_EQ(Values(array), (std::vector<int>{6, 6, 0, 0, 0}));
    array.Resize(1);
    EXPECT_EQ(Values(array), (std::vector<int>{6}));

    const int capacity = array.Capacity();
    const int* pData = array.Data();
    // Destroy empties the array but keeps its block for reuse. The old values must then be out of
    // reach, which the search for 6 confirms.
    array.Destroy();
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.Capacity(), capacity);
    EXPECT_EQ(array.Data(), pData);
    EXPECT_EQ(array.Find(6), -1);

    QLArray<int*> pointers;
    pointers.Resize(30);
    // Slots added by Resize are null for pointer elements, not indeterminate.
    EXPECT_EQ(Values(pointers), std::vector<int*>(30, nullptr));
}

// The flag records that a mutating call ran, not that the contents differ: resizing three elements
// to 3 raises it too. Assignment must raise it although the source's own flag is clear.
TEST(QLArray, EveryMutationRaisesChangedFlag) {
    const QLArray<int> source = MakeArray({1});
    const std::pair<const char*, std::function<void(QLArray<int>&)>> mutations[] = {
        {"InsertLast", [](QLArray<int>& a) { a.InsertLast(4); }},
        {"Insert", [&](QLArray<int>& a) { a.Insert(source, 1); }},
        {"Delete", [](QLArray<int>& a) { a.Delete(0); }},
        {"Resize grow", [](QLArray<int>& a) { a.Resize(6); }},
        {"Resize shrink", [](QLArray<int>& a) { a.Resize(1); }},
        {"Resize same", [](QLArray<int>& a) { a.Resize(3); }},
        {"Destroy", [](QLArray<int>& a) { a.Destroy(); }},
        {"Assign", [&](QLArray<int>& a) { a = source; }},
    };
    for (const auto& [name, mutate] : mutations) {
        QLArray<int> array = MakeArray({1, 2, 3});
        ASSERT_FALSE(array.IsChanged());
        mutate(array);
        EXPECT_TRUE(array.IsChanged()) << name;
    }

    // Reading leaves it alone, and the owner clears it.
    QLArray<int> array = MakeArray({1, 2, 3});
    // Writing through the index operator is not tracked. The element becomes 1 + 2 = 3, yet the
    // flag stays down.
    array[1] = array[0] + array.Find(3);
    EXPECT_FALSE(array.IsChanged());
    array.Destroy();
    array.SetChanged(false);
    EXPECT_FALSE(array.IsChanged());
}

TEST(QLArray, CopiesAreIndependent) {
    QLArray<std::string> original = MakeArray<std::string>({"x", "y"});
    QLArray<std::string> copy(original);
    copy[0] = "changed";
    copy.InsertLast("z");
    EXPECT_EQ(Values(original), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Values(copy), (std::vector<std::string>{"changed", "y", "z"}));

    copy = original;
    EXPECT_EQ(Values(copy), Values(original));
    const QLArray<std::string>& alias = copy;
    // Assigning an array to itself through the reference must keep its elements.
    copy = alias;
    EXPECT_EQ(Values(copy), (std::vector<std::string>{"x", "y"}));

    QLArray<std::string> moved(std::move(copy));
    EXPECT_EQ(Values(moved), (std::vector<std::string>{"x", "y"}));
}

TEST(QLArray, BoolElementsAreAddressable) {
    // Unlike std::vector<bool>, which packs bits, this array must store real bools so that Data
    // can return a bool pointer.
    QLArray<bool> flags;
    flags.InsertLast(true);
    flags.InsertLast(false);
    bool* pFlags = flags.Data();
    pFlags[1] = true;
    EXPECT_TRUE(flags[1]);
}

// Every element built is destroyed exactly once across growth, shifting
// and removal.
struct Counted {
    // Constructors add one and the destructor takes one away. Assignments leave the number alone
    // because they create no object, and a moved-from object still counts until it is destroyed.
    static inline int liveCount = 0;
    int value;
    explicit Counted(int v = 0) : value(v) { ++liveCount; }
    Counted(const Counted& other) : value(other.value) { ++liveCount; }
    Counted(Counted&& other) noexcept : value(other.value) { ++liveCount; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --liveCount; }
};

TEST(QLArray, ElementsAreDestroyedOnce) {
    Counted::liveCount = 0;
    {
        QLArray<Counted> array;
        for (int i = 0; i < 20; ++i)
            array.InsertLast(Counted(i));
        // Twenty elements become forty: 0 to 4, then 0 to 19, then 5 to 19. After Delete(0) and
        // the two resizes, ten remain: 1, 2, 3, 4, 0, 1, 2, 3, 4, 5.
        array.Insert(array, 5);
        array.Delete(0);
        array.Resize(50);
        array.Resize(10);
        QLArray<Counted> copy(array);
        copy = array;
        // Ten in each array. Spare capacity must hold no live objects, or the number would be
        // higher.
        EXPECT_EQ(Counted::liveCount, 20);
        array.Destroy();
        EXPECT_EQ(Counted::liveCount, 10);
        EXPECT_EQ(copy[0].value, 1);
        EXPECT_EQ(copy[4].value, 0);
        EXPECT_EQ(copy[9].value, 5);
    }
    EXPECT_EQ(Counted::liveCount, 0);
}

// Appends its id to the log when destroyed, so the log must outlive the object.
struct Owned {
    int id;
    std::vector<int>* pLog;
    ~Owned() { pLog->push_back(id); }
};

// A copy would hold the same pointers, and both arrays would delete the objects.
static_assert(!std::is_copy_constructible_v<QLArrayAutoDelete<int*>>);
static_assert(!std::is_copy_assignable_v<QLArrayAutoDelete<int*>>);

TEST(QLArrayAutoDelete, DestroyDeletesNonNullFirstToLastAndKeepsCapacity) {
    std::vector<int> deleted;
    QLArrayAutoDelete<Owned*> array;
    // The null at index 2 must be passed over, which is why 2 is absent from the log below.
    for (int i = 0; i < 5; ++i)
        array.InsertLast(i == 2 ? nullptr : new Owned{i, &deleted});
    const int capacity = array.Capacity();
    array.Destroy();
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(array.Capacity(), capacity);
    EXPECT_EQ(deleted, (std::vector<int>{0, 1, 3, 4}));
}

TEST(QLArrayAutoDelete, DeleteResizeAndDestructorDeleteObjects) {
    // Declared outside the block so that the array's destructor can still write to it.
    std::vector<int> deleted;
    {
        QLArrayAutoDelete<Owned*> array;
        for (int i = 0; i < 5; ++i)
            array.InsertLast(new Owned{i, &deleted});
        array.Delete(1);
        EXPECT_EQ(deleted, (std::vector<int>{1}));
        EXPECT_EQ(array.Count(), 4);
        EXPECT_EQ(array[1]->id, 2);

        // Four pointers grow to six; the two new slots are null and nothing is deleted.
        array.Resize(6);
        EXPECT_EQ(array[5], nullptr);
        EXPECT_EQ(deleted.size(), 1u);
        // Drops objects 3 and 4 along with the two nulls. Objects 0 and 2 stay until the
        // destructor runs.
        array.Resize(2);
        EXPECT_EQ(deleted, (std::vector<int>{1, 3, 4}));
    }
    EXPECT_EQ(deleted, (std::vector<int>{1, 3, 4, 0, 2}));
}

}  // namespace
