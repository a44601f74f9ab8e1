// Stand-in for the platform's component base: an owner that frees what it owns, a Name and a Tag.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The root of every class the window layer and the components hand around as Sender.
class TObject {
public:
    virtual ~TObject() = default;
};

// The platform's plain notification event: an object's method called with the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is created with an owner, which destroys it when it is destroyed itself (newest first);
// a component destroyed earlier leaves its owner's list. Not copyable: ownership is by address.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner) : owner_(AOwner)
    {
        if (owner_)
            owner_->owned_.push_back(this);
    }
    ~TComponent() override
    {
        // Newest first, as they were created on top of one another.
        while (!owned_.empty()) {
            TComponent* c = owned_.back();
            owned_.pop_back();
            c->owner_ = nullptr;
            delete c;
        }
        if (owner_)
            std::erase(owner_->owned_, this);
    }
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The component that destroys this one, or null for one nobody owns.
    TComponent* Owner() const { return owner_; }
    // Number of components this one owns and will destroy.
    int ComponentCount() const { return static_cast<int>(owned_.size()); }

    // The designer's name of the component; the program does not read it.
    std::string Name;
    // A number free for the program's own use.
    long Tag = 0;

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
};
