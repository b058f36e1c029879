/*
 * Checks how the pointer list grows, shrinks and refuses bad sizes by reading its count, capacity
 * and storage directly. Outgrowing the capacity sets it to the new size plus a step taken from the
 * old count. Shrinking keeps the storage and nulls the slots given up.
 */
#include "cache/array_template.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

using SoundList = CArrayTemplate<int*, int* const&>;

// Runs f and returns the character pointer it threw, or null.
template <class F>
char* ThrownMessage(F f)
{
    try {
        f();
    } catch (char* message) {
        // A message thrown as const char* would not match this handler and would escape.
        return message;
    }
    return nullptr;
}

// The growth step comes from the count of elements held, not the size asked.
TEST(SoundList, SetSizeOnAnEmptyListGrowsByFour)
{
    SoundList list;
    list.SetSize(9000);
    // The step is count / 8 but at least 4: 0 / 8 is raised to 4, giving 9000 + 4.
    EXPECT_EQ(list.m_capacity, 9004);
    EXPECT_EQ(list.GetSize(), 9000);
}

// The element added may live in the storage that growing frees.
TEST(SoundList, AddingAnElementOfTheListItselfWhileItGrows)
{
    SoundList list;
    int value = 0;
    list.Add(&value);
    // The first Add left capacity 5, so four nulls fill it and full is 5.
    while (list.m_count < list.m_capacity)
        list.Add(nullptr);
    const int full = list.m_count;
    list.Add(list.m_items[0]);  // full: this Add grows the storage
    EXPECT_GT(list.m_capacity, full);
    EXPECT_EQ(list.GetAt(full), &value);
}

TEST(SoundList, GrowsByAnEighthBetweenFourAnd1024)
{
    SoundList list;
    std::vector<int> values(200);
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i) {
        list.Add(&values[i]);
        if (capacities.empty() || capacities.back() != list.m_capacity)
            capacities.push_back(list.m_capacity);
    }
    // The sixth element finds 5 held: 6 + 4 = 10. The 41st finds 40 held: 40 / 8 = 5, so 41 + 5 =
    // 46.
    std::vector<int> expected = {5, 10, 15, 20, 25, 30, 35, 40, 46, 52, 59, 67, 76, 86, 97, 110};
    capacities.resize(expected.size());
    EXPECT_EQ(capacities, expected);
    ASSERT_EQ(list.GetSize(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(list.GetAt(i), &values[i]) << "order kept across reallocations";
    for (int i = 200; i < list.m_capacity; ++i)
        EXPECT_EQ(list.m_items[i], nullptr) << "unused slots hold null";
}

TEST(SoundList, StepReachesItsCeiling)
{
    SoundList list;
    list.SetSize(9000);
    const int full = list.m_capacity;
    // This fits without growing; it raises the count to 9004, from which the next step is taken.
    list.SetSize(full);
    list.SetSize(full + 1);  // over 8192 in use: step count / 8, lowered to 1024
    EXPECT_EQ(list.m_capacity, full + 1 + 1024);
}

TEST(SoundList, SetSizeShrinksWithoutFreeing)
{
    SoundList list;
    int a, b, c;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.SetSize(0);
    EXPECT_EQ(list.m_capacity, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.m_items[i], nullptr);
    // Growing back inside the capacity exposes the old slots, so shrinking must have nulled them.
    list.SetSize(2);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetAt(1), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.m_capacity, 5);
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
}

TEST(SoundList, InvalidSizeOrIndexThrowsTheMessageAndChangesNothing)
{
    SoundList list;
    int a;
    list.Add(&a);
    const char expected[] = {char(0xB2), char(0xCE), char(0xCA), char(0xFD), char(0xB7), char(0xC7), char(0xB7),
                             char(0xA8), 0};
    // Index 1 equals the count yet lies within the capacity of 5, so the count is the bound. Unary
    // plus turns the lambdas into function pointers of one type.
    for (auto operation : {+[](SoundList& l) { l.SetSize(-1); }, +[](SoundList& l) { (void)l.GetAt(1); },
                           +[](SoundList& l) { (void)l.GetAt(-1); }}) {
        char* message = ThrownMessage([&] { operation(list); });
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(memcmp(message, expected, sizeof expected), 0);
        EXPECT_EQ(list.GetSize(), 1);
        EXPECT_EQ(list.GetAt(0), &a);
    }
    // An untyped-pointer handler catches it too.
    EXPECT_THROW(list.GetAt(7), void*);
}

TEST(SoundList, SizesThatCannotBeStoredFailBeforeWrapping)
{
    SoundList list;
    // Adding a step of 4 to 0x7FFFFFFF would overflow a 32-bit int, so the throw must come first.
    EXPECT_THROW(list.SetSize(0x7FFFFFFF), std::bad_alloc);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.m_items, nullptr);
}

}  // namespace
