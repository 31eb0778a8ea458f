// A file that holds two rows of one name: the list shows both, the dictionary only the first.
#include "tests/commands/catalogue_fixture.h"

class TwoRowsOfOneName : public CatalogueTest {
protected:
    // The list shows x, y, x.
    void OpenOverTwoRowsNamedX()
    {
        SeedStore({{"x", "http://h/1", "one=1"}, {"y", "http://h/y", "y=1"}, {"x", "http://h/2", "two=2"}});
        OpenWindow();
    }

    // Deleting the first x takes both rows and the dictionary entry; the second x stays listed.
    void DeleteFirstX()
    {
        Select(0);
        Delete();
        ASSERT_EQ(ListNames(), (std::vector<std::string>{"y", "x"}));
        ASSERT_EQ(Dictionary(), (Commands{{"y", {"http://h/y", "y=1"}}}));
        ASSERT_EQ(StoredRows(), Rows({{"y", "http://h/y", "y=1"}}));
    }
};

TEST_F(TwoRowsOfOneName, BothEntriesAreListedAndEitherRecallsTheFirstRow)
{
    OpenOverTwoRowsNamedX();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"x", "y", "x"}));
    for (int row : {0, 2}) {
        SCOPED_TRACE(row);
        Fill("http://h/typed", "typed=1", "typed");
        Recall(row);
        EXPECT_EQ(ShownBoxes(), (Boxes{"http://h/1", "one=1", "x"}));
    }
}

TEST_F(TwoRowsOfOneName, DeletingTheLeftoverEntryRemovesOnlyThatEntry)
{
    OpenOverTwoRowsNamedX();
    DeleteFirstX();
    Select(1);
    Delete();
    EXPECT_EQ(ListNames(), std::vector<std::string>{"y"});
    EXPECT_EQ(Dictionary(), (Commands{{"y", {"http://h/y", "y=1"}}}));
    EXPECT_EQ(StoredRows(), Rows({{"y", "http://h/y", "y=1"}}));
}

TEST_F(TwoRowsOfOneName, RecallingTheLeftoverEntryClearsTheBoxesAndItsEmptyEntryGoesWithDelete)
{
    OpenOverTwoRowsNamedX();
    DeleteFirstX();
    Fill("http://h/typed", "typed=1", "typed");
    Recall(1);
    EXPECT_EQ(ShownBoxes(), (Boxes{"", "", "x"}));
    EXPECT_EQ(Dictionary(), (Commands{{"x", {"", ""}}, {"y", {"http://h/y", "y=1"}}}));

    Delete();
    EXPECT_EQ(ListNames(), std::vector<std::string>{"y"});
    EXPECT_EQ(Dictionary(), (Commands{{"y", {"http://h/y", "y=1"}}}));
}

TEST_F(TwoRowsOfOneName, SavingUnderTheLeftoverNameFindsNoRowAndPutsOneBack)
{
    OpenOverTwoRowsNamedX();
    DeleteFirstX();
    Fill("http://h/3", "three=3", "x");
    Save();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"y", "x"})) << "the list already shows the name";
    EXPECT_EQ(Dictionary(), (Commands{{"x", {"http://h/3", "three=3"}}, {"y", {"http://h/y", "y=1"}}}));
    EXPECT_EQ(StoredRows(), Rows({{"y", "http://h/y", "y=1"}, {"x", "http://h/3", "three=3"}}));
    EXPECT_TRUE(boxes.empty());

    // Saved again: now the update reaches the row, and no second one appears.
    Fill("http://h/4", "four=4", "x");
    Save();
    EXPECT_EQ(StoredRows(), Rows({{"y", "http://h/y", "y=1"}, {"x", "http://h/4", "four=4"}}));
}
