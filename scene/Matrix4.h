// Matrix4: sixteen 32-bit floats in row-major order, the layout of a
// Direct3D matrix; m[r][c] is m(r+1)(c+1), so m[0][3] is m14.
//
// Contract:
// - Points are row vectors multiplied on the left (p' = p·M); the fourth row
//   holds the translation.
// - A default-constructed matrix is all zeros, not the identity.
// - Data() gives the sixteen floats in order, ready for the device.
// - Determinant3 and Invert3 work on the upper-left 3×3 block only; Invert3
//   leaves the fourth row and column untouched and does not check for a
//   zero determinant (callers pass invertible blocks).
#pragma once

class Matrix4 {
public:
    float m[4][4] = {};

    constexpr Matrix4() = default;
    explicit Matrix4(const float values[16]) { FromArray(values); }

    void FromArray(const float values[16]) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
    }
    void CopyTo(float out[16]) const {
        for (int i = 0; i < 16; ++i) out[i] = m[i / 4][i % 4];
    }
    const float* Data() const { return &m[0][0]; }
    float* Data() { return &m[0][0]; }

    void SetIdentity() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
    }
    static Matrix4 Identity() {
        Matrix4 result;
        result.SetIdentity();
        return result;
    }

    float Determinant3() const;
    void Invert3();
};
