/*
 * Tests the GUID type, the interface queries and the reference counting of IntfPtr. The class in
 * the middle implements two of the three interfaces and adds to a caller's counter when it is
 * destroyed, so a test can see exactly when the last reference goes. The pointers take and give
 * back references, and the object deletes itself when its count returns to zero.
 */
#include "platform/rtl/Interface.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

namespace orbenta {
namespace {

// The inheritance is virtual so that a class with several interfaces has a single IInterface base,
// and one set of counting methods serves them all.
struct IFirst : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F018FE38-2A9D-47E9-8ED5-74877BAA77CF}");
    virtual int First() = 0;
};
struct ISecond : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{69947445-b173-4f64-a924-b6ecdaf1948c}");
    virtual int Second() = 0;
};

struct IOther : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{95D6D638-3433-4139-A34B-3C9BC9A264EB}");
};

class TCounted : public TObject, public IFirst, public ISecond {
public:
    // The counter must outlive the object, as the destructor writes to it.
    explicit TCounted(int* destroyed) : destroyed_(destroyed) {}
    ~TCounted() override { ++*destroyed_; }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IFirst, ISecond>(this, iid, obj);
    }
    int32_t _AddRef() override { return ++refs_; }
    int32_t _Release() override
    {
        // The count is kept in a local variable because refs_ no longer exists after the delete.
        int32_t r = --refs_;
        if (r == 0) delete this;
        return r;
    }
    int First() override { return 1; }
    int Second() override { return 2; }

private:
    int* destroyed_;
    // Starts at 0, so the first IntfPtr brings it to 1.
    int32_t refs_ = 0;
};

TEST(GuidTest, ParseFormatAndBytes)
{
    const TGUID g = TGUID::Parse("{f018fe38-2a9d-47e9-8ed5-74877baa77cf}");
    EXPECT_EQ("{F018FE38-2A9D-47E9-8ED5-74877BAA77CF}", g.ToString());
    EXPECT_EQ(0xF018FE38u, g.D1);
    EXPECT_EQ(g, TGUID::FromBytes(g.ToBytes().data()));
    EXPECT_EQ(0x38, g.ToBytes()[0]);  // D1 is little-endian in memory
    // The last text has the right length of 38: it lacks the first hyphen but has one digit more,
    // so a check of length alone would let it pass.
    for (const char* bad : {"", "F018FE38-2A9D-47E9-8ED5-74877BAA77CF", "{F018FE38-2A9D-47E9-8ED5-74877BAA77CG}",
                            "{F018FE382A9D-47E9-8ED5-74877BAA77CF0}"})
        EXPECT_THROW(TGUID::Parse(bad), EConvertError) << bad;
    const TGUID a = TGUID::NewGuid(), b = TGUID::NewGuid();
    EXPECT_NE(a, b);
    EXPECT_EQ(a, TGUID::Parse(a.ToString()));
    // The top four bits of D3 hold the version, and 4 means a random GUID.
    EXPECT_EQ(4, a.D3 >> 12);
}

TEST(InterfaceTest, SupportsAndReferenceCounting)
{
    int destroyed = 0;
    {
        IntfPtr<IFirst> first(new TCounted(&destroyed));
        EXPECT_EQ(1, first->First());
        IntfPtr<ISecond> second = Supports<ISecond>(first);
        ASSERT_TRUE(second);
        EXPECT_EQ(2, second->Second());
        EXPECT_FALSE(Supports<IOther>(first));
        // Any value but null will do: it shows that the failed query itself sets the pointer to
        // null.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(IOther::IID, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed);
}

TEST(InterfaceTest, MovingToAnotherInterfaceKeepsTheOneReference)
{
    int destroyed = 0;
    IntfPtr<TCounted> made(new TCounted(&destroyed));
    IntfPtr<IFirst> moved(std::move(made));
    EXPECT_FALSE(made);
    EXPECT_EQ(2, moved->_AddRef());  // moved holds the only reference taken so far
    moved->_Release();
    IntfPtr<ISecond> assigned;
    // The temporary takes a second reference, which the move hands to assigned. The object
    // therefore survives the reset of moved.
    assigned = IntfPtr<TCounted>(static_cast<TCounted*>(moved.get()));
    moved.reset();
    EXPECT_EQ(0, destroyed);
    assigned.reset();
    EXPECT_EQ(1, destroyed);
}

TEST(ObjectTest, ClassNameIsBare)
{
    int destroyed = 0;
    TCounted object(&destroyed);
    EXPECT_EQ("TCounted", object.ClassName());
    object._AddRef();  // keep the stack object from deleting itself
}

}  // namespace
}  // namespace orbenta
