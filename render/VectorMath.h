#pragma once
// Float vectors and matrices and the arithmetic the scene, camera, particle and part code builds
// on. Everything is single precision, rounded at every step (the build forbids contraction), with
// no state and no allocation. Matrices act on column vectors: in a·b the transform b applies first.
// Mat4 is column-major (element (r, c) is m[4c + r]) and goes to shaders untransposed. Mat3 is
// three columns of four floats; the fourth float of a column is padding that nothing reads.

struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;
};

struct Mat4;

struct Mat3 {
    float m[12];  // column c holds rows 0..2 at m[4c]..m[4c + 2]; m[4c + 3] is padding

    float& at(int r, int c) { return m[4 * c + r]; }
    float at(int r, int c) const { return m[4 * c + r]; }

    static Mat3 fromMat4(const Mat4& m);                // upper-left 3x3
    static Mat3 transpose(const Mat3& m);               // element (r, c) = m(c, r)
    static Mat3 rotationX(float angle);                 // radians; turns y towards z
    static Mat3 rotationY(float angle);                 // radians; turns z towards x
    static Mat3 rotationZ(float angle);                 // radians; turns x towards y
    static Mat3 fromEulerDegrees(float a, float b, float c);  // Rz(c)·Rx(b)·Ry(a), degrees
    static Mat3 inverse(const Mat3& m);                 // adjugate / det; singular gives inf or NaN
};

struct Mat4 {
    float m[16];  // column-major: element (r, c) is m[4c + r]

    float& at(int r, int c) { return m[4 * c + r]; }
    float at(int r, int c) const { return m[4 * c + r]; }

    static void fromMat3(Mat4& d, const Mat3& r);       // writes r into d's upper-left 3x3 only
    static Mat4 fromRotationTranslation(const Mat3& r, const Vec3& t);  // affine [r t; 0 1]
    static void copy(Mat4& d, const Mat4& s);           // the sixteen floats
    static Mat4 inverse(const Mat4& m);                 // adjugate / det; singular gives inf or NaN
};

// Square root of (x·x + y·y) + z·z.
float length(const Vec3& v);
// m·v.
Vec4 mulMat4Vec4(const Mat4& m, const Vec4& v);
// a·b; safe to assign into either operand.
Mat4 mulMat4(const Mat4& a, const Mat4& b);
// a·b over the nine elements.
Mat3 mulMat3(const Mat3& a, const Mat3& b);
// m·diag(s.x, s.y, s.z, 1).
Mat4 scale(const Vec3& s, const Mat4& m);
// b + t·(a − b) per component: t = 0 gives b, t = 1 gives a.
Vec4 mix(const Vec4& a, const Vec4& b, float t);
// Projection with vertical field of view fovy (radians); element (3, 3) is 0, (3, 2) is −1.
Mat4 perspective(float fovy, float aspect, float near, float far);
// Half the length of (B − A) × (C − A); w is ignored.
float triangleArea(const Vec4& a, const Vec4& b, const Vec4& c);
