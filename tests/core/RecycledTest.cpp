#include "core/Recycled.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Piece : public Recycled<Piece> {
public:
    explicit Piece(int v) : value(v) {}
    virtual ~Piece() = default;
    int value;
    double room[3] = {1.0, 2.0, 3.0};
};

// A derived class of another size must not be handed a base-sized block.
class BigPiece : public Piece {
public:
    BigPiece() : Piece(7) {}
    double more[16] = {};
};

TEST(RecycledTest, ADeletedObjectsBlockHoldsTheNextObjectFreshlyMade) {
    const int sparesBefore = Piece::SpareBlocks();
    auto* a = new Piece(1);
    void* block = a;
    a->value = 99;
    a->room[1] = -5.0;
    delete a;
    EXPECT_EQ(Piece::SpareBlocks(), sparesBefore + 1);

    auto b = std::make_unique<Piece>(2);
    EXPECT_EQ(static_cast<void*>(b.get()), block);
    EXPECT_EQ(Piece::SpareBlocks(), sparesBefore);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(b->room[1], 2.0);
}

TEST(RecycledTest, SparesNeverExceedTheMostAliveAtOnceAndOtherSizesUseTheHeap) {
    const int sparesBefore = Piece::SpareBlocks();
    std::vector<std::unique_ptr<Piece>> alive;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 4; ++i) alive.push_back(std::make_unique<Piece>(i));
        alive.clear();
    }
    EXPECT_EQ(Piece::SpareBlocks(), sparesBefore + 4);

    // Deleted through the base, the derived object's block goes back to the
    // heap and no base-sized object is ever placed in it.
    std::unique_ptr<Piece> big = std::make_unique<BigPiece>();
    EXPECT_EQ(big->value, 7);
    big.reset();
    EXPECT_EQ(Piece::SpareBlocks(), sparesBefore + 4);
}

}  // namespace
