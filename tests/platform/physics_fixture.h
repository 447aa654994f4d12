#pragma once

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/KeyValueStore.h"
#include "tests/support/TestWorld.h"

namespace orbit::test {

/// Records the contacts and trigger overlaps its object receives.
class ContactRecorder : public Behaviour {
public:
    void OnContact(const Contact& c) override { contacts.push_back(c); }
    void OnTrigger(Collider& other) override { triggers.push_back(&other); }

    std::vector<Contact> contacts;
    std::vector<Collider*> triggers;
};

/// A world with helpers that build static boxes and falling balls, stepped at the fixed step.
class PhysicsTest : public WorldTest {
protected:
    static constexpr float kStep = World::kFixedStep;

    /// A static box of `size` centred at `position`.
    SceneObject& StaticBox(Vec3 position, Vec3 size, const char* name = "Ground") {
        SceneObject& o = world.CreateObject(name);
        o.GetTransform().SetPosition(position);
        o.AddComponent<BoxCollider>(size);
        return o;
    }

    /// A ball with a rigid body and a sphere collider, recording its contacts.
    SceneObject& Ball(Vec3 position, RigidBody::Settings s = {}, float radius = 0.5f) {
        SceneObject& o = world.CreateObject("Ball");
        o.GetTransform().SetPosition(position);
        o.AddComponent<RigidBody>(s);
        o.AddComponent<SphereCollider>(radius);
        o.AddComponent<ContactRecorder>();
        return o;
    }

    static RigidBody::Settings Weightless() {
        RigidBody::Settings s;
        s.useGravity = false;
        return s;
    }

    static ContactRecorder& Recorder(SceneObject& o) { return *o.GetComponent<ContactRecorder>(); }

    /// Runs `n` frames of one fixed step each.
    void Steps(int n) { world.Run(n, kStep); }
};

}  // namespace orbit::test
