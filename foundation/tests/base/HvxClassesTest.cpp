/*
 * Checks the reference-counted object base, the string list that owns its objects and the stream
 * over a global memory block, mostly by counting destructor runs. The test objects raise an int
 * that lives in the test body, so it has to be declared before them and outlive them. The two
 * factories differ in who ends up with the object's first count, the construction hold: MakeIntf
 * passes it to the returned pointer, while after MakeOwned it stays on the object, so passing
 * references cannot bring the count to zero. Deleting an object that is still referenced stops the
 * process, which is why those cases are death tests.
 */
#include "foundation/base/HvxClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

struct IProbe : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{3D5A1F0E-8B7C-4E21-9F3A-2C6D8E0B1A47}");
    virtual int Value() = 0;
};

// Left out of the QueryInterfaceOf lists of the classes below, so a query for it has to be
// refused.
struct IUnimplemented : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7E0C4B92-1D3F-4A85-B6E9-0F2A5C8D3E16}");
};

// Counts its destructions; can be made uncounted, and its teardown can be made to fail.
class TProbe : public THvxInterfacedObject, public IProbe {
public:
    // Counting is switched off inside the constructor, so the factory already sees an uncounted
    // object when it gets the finished one.
    explicit TProbe(int* destroyed, bool counted = true) : destroyed_(destroyed)
    {
        if (!counted) SetRefCounting(false);
    }
    ~TProbe() override { ++*destroyed_; }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IProbe>(this, iid, obj); }
    int Value() override { return 42; }

    // Set by a test after construction. While it is empty, teardown does nothing; a function that
    // throws stands for a teardown that fails.
    std::function<void()> OnTeardown;

protected:
    void Teardown() override
    {
        if (OnTeardown) OnTeardown();
    }

private:
    int* destroyed_;
};

TEST(HvxInterfacedObjectDeathTest, DeletingAReferencedObjectIsStopped)
{
    int destroyed = 0;
    // The hold is left out of the reported number: RefCount would be 2 here, one for the hold and
    // one for reference, and the message says 1.
    EXPECT_DEATH(
        {
            auto owned = MakeOwned<TProbe>(&destroyed);
            IntfPtr<IProbe> reference(owned.get());
            owned.reset();
        },
        "Counted object deleted while still referenced \\(1 references\\)");
    // With MakeIntf the hold has become made's own reference, so the 1 in this message is made
    // itself.
    EXPECT_DEATH(
        {
            IntfPtr<TProbe> made = MakeIntf<TProbe>(&destroyed);
            delete made.get();
        },
        "Counted object deleted while still referenced \\(1 references\\)");
    // Without references a plain delete is a Free without teardown.
    MakeOwned<TProbe>(&destroyed).reset();
    // The death statements ran in child processes, so their effect on destroyed is not seen here.
    // The one end counted is that of the plain delete.
    EXPECT_EQ(1, destroyed);
}

TEST(HvxInterfacedObjectTest, LastReferenceDestroysOnce)
{
    int destroyed = 0;
    IntfPtr<TProbe> made = MakeIntf<TProbe>(&destroyed);
    TProbe* probe = made.get();
    EXPECT_TRUE(probe->RefCounting());
    EXPECT_EQ(1, probe->RefCount());  // the construction hold, passed to made
    {
        // A move takes the count over, even to another interface type, so it stays 1. A copy, as
        // for second, adds one.
        IntfPtr<IProbe> first(std::move(made));
        EXPECT_EQ(1, probe->RefCount());
        IntfPtr<IProbe> second = first;
        EXPECT_EQ(2, probe->RefCount());
        // The query hands out a reference of its own, which makes three with first and second.
        IntfPtr<IInterface> viaQuery = Supports<IInterface>(static_cast<IInterface*>(first.get()));
        ASSERT_TRUE(viaQuery);
        EXPECT_EQ(3, probe->RefCount());
        EXPECT_FALSE(Supports<IUnimplemented>(first));
        EXPECT_EQ(0, destroyed);
    }
    // The three references went at the end of the block. The moved-from made is still in scope but
    // holds nothing, or the object would be alive.
    EXPECT_EQ(1, destroyed);
}

// Counts its own end through a member, which also goes when the constructor raises. Its
// constructor takes a counted reference to itself and drops it again, or keeps it in an outside
// list (registering as a listener), and may raise afterwards.
class TSelfReferencing : public THvxInterfacedObject, public IProbe {
public:
    struct TEnd {
        int* destroyed;
        ~TEnd() { ++*destroyed; }
    };

    // end_ is complete before the body runs. When the body throws, the class destructor is skipped
    // but complete members are still destroyed, so the end is counted either way.
    TSelfReferencing(int* destroyed, std::vector<IntfPtr<IProbe>>* listeners, bool raise) : end_{destroyed}
    {
        // Several objects of one test share the counter, so it may not start at 0: the second
        // object of the listener test starts at 1.
        const int endsBefore = *destroyed;
        // The hold is already in place during construction: self makes the count 2, and dropping
        // it goes back to 1, not to 0, which would destroy a half-built object.
        IntfPtr<IProbe> self(this);
        EXPECT_EQ(2, RefCount());
        if (listeners != nullptr) listeners->push_back(self);
        self.reset();
        EXPECT_EQ(endsBefore, *destroyed);  // the hold kept it
        if (raise) throw EWriteError("half built");
    }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IProbe>(this, iid, obj); }
    int Value() override { return 5; }

private:
    TEnd end_;
};

TEST(HvxInterfacedObjectTest, ConstructorMayHandOutAndDropReferencesToItself)
{
    int destroyed = 0;
    IntfPtr<IProbe> made = MakeIntf<TSelfReferencing>(&destroyed, nullptr, false);
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(5, made->Value());
    IntfPtr<IProbe> copy = made;
    made.reset();
    EXPECT_EQ(0, destroyed);
    copy.reset();
    EXPECT_EQ(1, destroyed);

    // Kept by a listener list: the list's reference is counted like any other.
    std::vector<IntfPtr<IProbe>> listeners;
    made = MakeIntf<TSelfReferencing>(&destroyed, &listeners, false);
    // One count is the hold that passed to made, the other the list's copy. The constructor's self
    // is gone.
    EXPECT_EQ(2, static_cast<TSelfReferencing*>(made.get())->RefCount());
    made.reset();
    EXPECT_EQ(1, destroyed);
    listeners.clear();
    EXPECT_EQ(2, destroyed);
}

TEST(HvxInterfacedObjectTest, RaisingConstructorFreesTheObjectOnce)
{
    int destroyed = 0;
    EXPECT_THROW(MakeIntf<TSelfReferencing>(&destroyed, nullptr, true), EWriteError);
    EXPECT_EQ(1, destroyed);
    // The other factory has to clean up the same way. A total of 2 after two throws shows that
    // neither frees twice.
    EXPECT_THROW(MakeOwned<TSelfReferencing>(&destroyed, nullptr, true), EWriteError);
    EXPECT_EQ(2, destroyed);
}

TEST(HvxInterfacedObjectDeathTest, RaisingConstructorThatLeftAReferenceIsStopped)
{
    int destroyed = 0;
    std::vector<IntfPtr<IProbe>> listeners;
    // The constructor raises with the list still holding a pointer, so freeing the object would
    // leave that pointer dangling. The list is filled in the child process; here it stays empty.
    EXPECT_DEATH(MakeIntf<TSelfReferencing>(&destroyed, &listeners, true),
                 "Counted object deleted while still referenced \\(1 references\\)");
}

TEST(HvxInterfacedObjectTest, ObjectsNotMadeByMakeIntfAreNeverFreedByReferences)
{
    int destroyed = 0;
    {
        TSelfReferencing onStack(&destroyed, nullptr, false);
        auto owned = MakeOwned<TProbe>(&destroyed);
        // Nobody took over the hold of either object, so the count runs 1, 2, 3 and back to 1 in
        // each pass and no release is the last.
        for (IProbe* object : {static_cast<IProbe*>(&onStack), static_cast<IProbe*>(owned.get())}) {
            IntfPtr<IProbe> first(object);
            IntfPtr<IProbe> second = first;
        }
        EXPECT_EQ(1, onStack.RefCount());
        EXPECT_EQ(1, owned->RefCount());
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(2, destroyed);
}

TEST(HvxInterfacedObjectTest, QueryInterfaceAnswersNoInterfaceWithNull)
{
    int destroyed = 0;
    IntfPtr<IProbe> probe = MakeIntf<TProbe>(&destroyed);
    // Starts non-null, so the null expected below must have been written by the refused query.
    void* out = &destroyed;
    EXPECT_EQ(E_NOINTERFACE, probe->QueryInterface(IUnimplemented::IID, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, probe->QueryInterface(IProbe::IID, &out));
    EXPECT_EQ(static_cast<IProbe*>(probe.get()), out);
    // The successful query added a reference that no IntfPtr owns. Without this release the object
    // would outlive probe.
    static_cast<IProbe*>(out)->_Release();
}

TEST(HvxInterfacedObjectTest, UncountedObjectSurvivesReferencesUntilFreed)
{
    int destroyed = 0;
    TProbe* probe = MakeOwned<TProbe>(&destroyed, false).release();
    EXPECT_FALSE(probe->RefCounting());
    EXPECT_EQ(1, probe->RefCount());
    for (int i = 0; i < 3; ++i) {
        // An uncounted object answers -1 to both calls and its RefCount stays at 1, so the end of
        // ref frees nothing.
        IntfPtr<IProbe> ref(probe);
        EXPECT_EQ(-1, ref->_AddRef());
        EXPECT_EQ(-1, ref->_Release());
    }
    EXPECT_EQ(1, probe->RefCount());
    EXPECT_EQ(0, destroyed);
    probe->Free();
    EXPECT_EQ(1, destroyed);

    // References would never free it: MakeIntf refuses it.
    try {
        MakeIntf<TProbe>(&destroyed, false);
        FAIL() << "no exception";
    } catch (const EInvalidPointer& e) {
        EXPECT_EQ("Invalid pointer operation", e.Message);
    }
    // The object exists before MakeIntf can refuse it, so it has to be freed on the way out: one
    // end from Free, one from the refusal.
    EXPECT_EQ(2, destroyed);
}

TEST(HvxInterfacedObjectTest, FreeingWhileReferencedRaisesAndKeepsTheObject)
{
    int destroyed = 0;
    IntfPtr<TProbe> ref = MakeIntf<TProbe>(&destroyed);
    try {
        // Unlike a plain delete, which stops the process, Free raises here and leaves the object
        // usable, so ref can still release it normally.
        ref->Free();
        FAIL() << "no exception";
    } catch (const EInvalidPointer& e) {
        EXPECT_EQ("Invalid pointer operation", e.Message);
    }
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(42, ref->Value());
    ref.reset();
    EXPECT_EQ(1, destroyed);

    // Never referenced (only the hold): freeing is allowed.
    MakeOwned<TProbe>(&destroyed).release()->Free();
    EXPECT_EQ(2, destroyed);
}

// A made object whose only reference is a raw one the caller releases by hand, so that an
// exception of the last release reaches the test instead of an IntfPtr destructor.
TProbe* MadeWithRawReference(int* destroyed)
{
    IntfPtr<TProbe> made = MakeIntf<TProbe>(destroyed);
    // Brings the count to 2. The result is read before made is destroyed, and made's end then
    // leaves 1, the reference the caller must release.
    made->_AddRef();
    return made.get();
}

TEST(HvxInterfacedObjectTest, FailingTeardownInLastReleaseIsWrappedWithTheClassName)
{
    // The percent signs show that the inner message is not used as a format string. The empty text
    // leaves just the heading and the blank line.
    for (const char* inner : {"Disk full", "100% done, 5%s left %d", ""}) {
        SCOPED_TRACE(inner);
        int destroyed = 0;
        TProbe* probe = MadeWithRawReference(&destroyed);
        const std::string message = inner;
        probe->OnTeardown = [message] { throw EWriteError(message); };
        IProbe* intf = probe;
        try {
            intf->_Release();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            // The wrapper is the base class itself: EWriteError is lost as a type and survives
            // only through its message.
            EXPECT_STREQ("Exception", e.ClassName());
            EXPECT_EQ("Exception destroying object of type TProbe\r\n\r\n" + message, e.Message);
        }
        EXPECT_EQ(1, destroyed);  // gone all the same
    }
}

TEST(HvxInterfacedObjectTest, OtherRaisedObjectsPassThroughUnchanged)
{
    int destroyed = 0;
    TProbe* probe = MadeWithRawReference(&destroyed);
    probe->OnTeardown = [] { throw std::runtime_error("plain"); };
    try {
        probe->_Release();
        FAIL() << "no exception";
    } catch (const Exception&) {
        FAIL() << "wrapped";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("plain", e.what());
    }
    EXPECT_EQ(1, destroyed);

    // Free does not wrap.
    TProbe* freed = MakeOwned<TProbe>(&destroyed).release();
    freed->OnTeardown = [] { throw EWriteError("direct"); };
    try {
        freed->Free();
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ("direct", e.Message);
    }
    // Both objects are gone although both teardowns raised.
    EXPECT_EQ(2, destroyed);
}

TEST(HvxInterfacedObjectTest, ReferencesFromManyThreadsDestroyOnce)
{
    int destroyed = 0;
    IntfPtr<IProbe> shared = MakeIntf<TProbe>(&destroyed);
    std::vector<std::thread> threads;
    // Each closure holds its own copy, so four threads make 10000 pairs of add and release each on
    // one shared count.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([copy = shared] {
            for (int i = 0; i < 10000; ++i) IntfPtr<IProbe> local = copy;
        });
    // The threads' copies must be gone before shared is reset, or that reset would not be the last
    // release.
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, destroyed);
    shared.reset();
    EXPECT_EQ(1, destroyed);
}

TEST(UnknownObjectTest, HandingOutAsInterfaceNeverFrees)
{
    // On the stack and without counting: if the end of a reference deleted it, a stack address
    // would be freed.
    class TRecord : public TUnknownObject, public IProbe {
    public:
        HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IProbe>(this, iid, obj); }
        int Value() override { return 7; }
    };
    TRecord record;
    EXPECT_EQ(-1, record._AddRef());
    EXPECT_EQ(-1, record._Release());
    for (int i = 0; i < 3; ++i) {
        IntfPtr<IProbe> ref = Supports<IProbe>(static_cast<IInterface*>(static_cast<IProbe*>(&record)));
        ASSERT_TRUE(ref);
        EXPECT_EQ(7, ref->Value());
    }
    EXPECT_FALSE(Supports<IUnimplemented>(static_cast<IInterface*>(static_cast<IProbe*>(&record))));
    EXPECT_EQ(7, record.Value());  // still alive (asan would tell otherwise)
}

// Counts destructions of list objects.
class TItem : public TObject {
public:
    explicit TItem(int* destroyed) : destroyed_(destroyed) {}
    ~TItem() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(ObjStringListTest, OwningOperations)
{
    int destroyed = 0;
    TObjStringList list;
    EXPECT_TRUE(list.OwnsObjects);
    auto* a = new TItem(&destroyed);
    auto* b = new TItem(&destroyed);
    auto* c = new TItem(&destroyed);
    list.AddObject("a", a);
    list.AddObject("b", b);
    list.AddObject("b", c);  // duplicates are accepted
    EXPECT_EQ(3, list.Count());
    // Two items are named "b", at 1 and 2; the first one is found.
    EXPECT_EQ(1, list.IndexOf("B"));  // names compare without regard to case

    // An index out of range gives null here, while Delete raises EListError for one.
    EXPECT_EQ(nullptr, list.Extract(-1));
    EXPECT_EQ(3, list.Count());

    // Not in the list, so it must be neither removed nor deleted. It ends after the last check and
    // adds to no expected count.
    TItem stranger(&destroyed);
    EXPECT_EQ(-1, list.RemoveObject(&stranger));
    EXPECT_EQ(3, list.Count());

    EXPECT_EQ(1, list.RemoveObject(b));  // deleted through Delete: freed
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(2, list.Count());

    // Renaming an item: the object stays alive.
    list.DeleteKeepObject(0);
    EXPECT_EQ(1, destroyed);
    // The list now holds c at 0 and a at 1, because a was taken from the front and added again at
    // the end.
    list.AddObject("renamed", a);
    EXPECT_EQ("renamed", list[1]);

    // Extract passes ownership to the caller, hence the delete by hand below.
    TObject* extracted = list.Extract(0);
    EXPECT_EQ(c, extracted);
    EXPECT_EQ(1, destroyed);
    delete extracted;
    EXPECT_EQ(2, destroyed);

    list.Delete(0);  // "renamed" with a
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(0, list.Count());
    EXPECT_THROW(list.Delete(0), EListError);
}

TEST(ObjStringListTest, ClearAndDestructorFreeWhenOwning)
{
    int destroyed = 0;
    {
        TObjStringList list;
        for (int i = 0; i < 3; ++i) list.AddObject("x", new TItem(&destroyed));
        // An item without an object must not disturb Clear; the count of ends stays at three.
        list.Add("no object");
        list.Clear();
        EXPECT_EQ(3, destroyed);
        EXPECT_EQ(0, list.Count());
        list.AddObject("y", new TItem(&destroyed));
    }
    EXPECT_EQ(4, destroyed);

    // On the stack and listed more than once, so Delete, Clear and the list's destructor must each
    // leave it alone.
    TItem kept(&destroyed);
    {
        TObjStringList list;
        list.OwnsObjects = false;
        list.AddObject("k", &kept);
        list.AddObject("k2", &kept);
        list.Delete(0);
        list.Clear();
        list.AddObject("k3", &kept);
    }
    EXPECT_EQ(4, destroyed);
}

TEST(MemoryStreamFromHandleTest, SizeMustFitTheBlock)
{
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(nullptr, block);
    // One byte too many, a size whose low 32 bits are zero and would pass as 0 if narrowed, and a
    // negative one.
    for (const int64_t size : {int64_t(17), int64_t(1) << 40, int64_t(-1)}) {
        SCOPED_TRACE(size);
        EXPECT_THROW(TMemoryStreamFromHandle(block, size), EStreamError);
        // The destructor does not run after a throwing constructor, so the constructor itself must
        // leave no lock behind.
        EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    }
    EXPECT_THROW(TMemoryStreamFromHandle(nullptr, 1), EStreamError);
    {
        TMemoryStreamFromHandle whole(block, 16);
        EXPECT_EQ(16, whole.Size());
    }
    // A null handle is accepted with size 0, though not with size 1 as above.
    TMemoryStreamFromHandle none(nullptr, 0);
    EXPECT_EQ(0, none.Size());
    EXPECT_EQ(nullptr, GlobalFree(block));
}

TEST(MemoryStreamFromHandleTest, ReadsTheBlockAndLeavesItValidAndUnlocked)
{
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(nullptr, block);
    std::memcpy(GlobalLock(block), "0123456789abcdef", 16);
    GlobalUnlock(block);
    {
        TMemoryStreamFromHandle stream(block, 10);  // the size given, not the block's
        EXPECT_EQ(10, stream.Size());
        EXPECT_EQ(1u, GlobalFlags(block) & GMEM_LOCKCOUNT);
        char buffer[16] = {};
        // The buffer has room for 16 bytes, but reading stops at the 10 the stream was given.
        EXPECT_EQ(10, stream.Read(buffer, sizeof buffer));
        EXPECT_EQ(std::string("0123456789"), std::string(buffer, 10));
        stream.Seek(4, TSeekOrigin::soBeginning);
        EXPECT_EQ(2, stream.Read(buffer, 2));
        EXPECT_EQ('4', buffer[0]);
        try {
            stream.Write("x", 1);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ("Not supported", e.Message);
        }
        EXPECT_THROW(stream.SetSize(2), ENotSupported);
    }
    // The stream's end gives back its one lock but does not free the block, which stays the
    // caller's to free.
    EXPECT_EQ(0u, GlobalFlags(block) & GMEM_LOCKCOUNT);
    EXPECT_EQ(16u, GlobalSize(block));
    EXPECT_EQ(0, std::memcmp(GlobalLock(block), "0123456789abcdef", 16));
    GlobalUnlock(block);
    EXPECT_EQ(nullptr, GlobalFree(block));
}

}  // namespace
}  // namespace orbenta
