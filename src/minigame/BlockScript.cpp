/*
 * Shuttles a block between two points in its parent's space. Each update steps the local position
 * towards the current target by speed times the frame's time, after swapping targets if the block
 * is nearly there.
 */
#include "minigame/BlockScript.h"

#include <glm/geometric.hpp>

#include "minigame/VectorHelper.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

void BlockScript::VisitFields(Engine::FieldVisitor& v) {
    Engine::Field(v, "pointA", pointA);
    Engine::Field(v, "pointB", pointB);
    Engine::Field(v, "target", target);
    Engine::Field(v, "speed", speed);
}

void BlockScript::setPositions(glm::vec3 point1, glm::vec3 point2) {
    pointA = point1;
    pointB = point2;
    target = point1;
}

void BlockScript::Update() {
    Engine::Transform& node = GetTransform();
    // A target equal to neither point also goes to pointB.
    if (glm::distance(node.localPosition, target) < TurnDistance)
        target = target == pointB ? pointA : pointB;
    node.localPosition = VectorHelper::MoveTowards(node.localPosition, target,
                                                   speed * GetRuntime().GetTime().DeltaTime());
}
