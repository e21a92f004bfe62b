/*
 * Multiplies quaternions and rotates vectors with them; in p * q the rotation q acts first, then
 * p.
 */
#include "scene/Quaternion.h"

Quaternion Quaternion::operator*(const Quaternion& q) const {
    return {w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y - x * q.z + y * q.w + z * q.x, w * q.z + x * q.y - y * q.x + z * q.w};
}

void Quaternion::Rotate(Vector3& v) const {
    Quaternion p = *this * Quaternion(0.0f, v.x, v.y, v.z) * Conjugate();
    v = {p.x, p.y, p.z};
}
