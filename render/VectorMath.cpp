/*
 * Builds, combines and inverts the column-major Mat3 and Mat4 values, each function returning a
 * new value computed from its arguments. Elements are reached only through at(r, c), so the column
 * layout is decided in one place, and zero-initialised results leave the Mat3 padding floats at 0.
 * Both inverses fill a full cofactor table, take the determinant from it and scale its transpose.
 * The 4x4 inverse gets its cofactors from cofactor4 and det3.
 */
#include "render/VectorMath.h"

#include <cmath>

namespace {

// Lays the three vectors down as columns, so c0 is where the matrix sends the x axis; the rotation
// builders are written in that form.
Mat3 mat3Columns(Vec3 c0, Vec3 c1, Vec3 c2)
{
    Mat3 r{};
    r.at(0, 0) = c0.x; r.at(1, 0) = c0.y; r.at(2, 0) = c0.z;
    r.at(0, 1) = c1.x; r.at(1, 1) = c1.y; r.at(2, 1) = c1.z;
    r.at(0, 2) = c2.x; r.at(1, 2) = c2.y; r.at(2, 2) = c2.z;
    return r;
}

// The 3x3 determinant of the rows rs and columns cs of a 4x4, expanded along its first row from
// 2x2 minors.
float det3(const Mat4& m, const int rs[3], const int cs[3])
{
    const float minor0 = m.at(rs[1], cs[1]) * m.at(rs[2], cs[2]) - m.at(rs[1], cs[2]) * m.at(rs[2], cs[1]);
    const float minor1 = m.at(rs[1], cs[0]) * m.at(rs[2], cs[2]) - m.at(rs[1], cs[2]) * m.at(rs[2], cs[0]);
    const float minor2 = m.at(rs[1], cs[0]) * m.at(rs[2], cs[1]) - m.at(rs[1], cs[1]) * m.at(rs[2], cs[0]);
    return m.at(rs[0], cs[0]) * minor0 - m.at(rs[0], cs[1]) * minor1 + m.at(rs[0], cs[2]) * minor2;
}

// Signed cofactor C(r, c) of a 4x4.
float cofactor4(const Mat4& m, int r, int c)
{
    // rs and cs list the remaining rows and columns in ascending order, e.g. r = 1 gives rs = {0,
    // 2, 3}; keeping that order keeps the minor's determinant unflipped.
    int rs[3];
    int cs[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r)
            rs[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != c)
            cs[k++] = i;
    const float d = det3(m, rs, cs);
    // The checkerboard sign: C(0, 1) negates its minor, C(1, 1) keeps it.
    return ((r + c) % 2 == 0) ? d : -d;
}

}  // namespace

Mat3 Mat3::fromMat4(const Mat4& m)
{
    Mat3 r{};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.at(row, c) = m.at(row, c);
    return r;
}

Mat3 Mat3::transpose(const Mat3& m)
{
    Mat3 r{};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.at(row, c) = m.at(c, row);
    return r;
}

Mat3 Mat3::rotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat3Columns({1, 0, 0}, {0, c, s}, {0, -s, c});
}

Mat3 Mat3::rotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat3Columns({c, 0, -s}, {0, 1, 0}, {s, 0, c});
}

Mat3 Mat3::rotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat3Columns({c, s, 0}, {-s, c, 0}, {0, 0, 1});
}

Mat3 Mat3::fromEulerDegrees(float a, float b, float c)
{
    // The conversion uses the float nearest 3.14159, not pi: a half turn leaves residues of
    // order 1e-6 where exact zeros would be, and the callers' content was tuned with them.
    const double pi = static_cast<double>(3.14159f);
    const float ra = static_cast<float>(static_cast<double>(a) / 180.0 * pi);
    const float rb = static_cast<float>(static_cast<double>(b) / 180.0 * pi);
    const float rc = static_cast<float>(static_cast<double>(c) / 180.0 * pi);
    const float ca = std::cos(ra), sa = std::sin(ra);
    const float cb = std::cos(rb), sb = std::sin(rb);
    const float cc = std::cos(rc), sc = std::sin(rc);
    return mat3Columns({ca * cc - sa * sb * sc, ca * sc + sa * sb * cc, -sa * cb},
                       {-cb * sc, cb * cc, sb},
                       {sa * cc + ca * sb * sc, sa * sc - ca * sb * cc, ca * cb});
}

Mat3 Mat3::inverse(const Mat3& m)
{
    float cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // For r = 0, c = 1 this picks rows 1, 2 and columns 2, 0, whose 2x2 determinant
            // already equals −M(0, 1).
            const int r0 = (r + 1) % 3, r1 = (r + 2) % 3;
            const int c0 = (c + 1) % 3, c1 = (c + 2) % 3;
            // Cyclic neighbours give the signed cofactor directly.
            cof[r][c] = m.at(r0, c0) * m.at(r1, c1) - m.at(r0, c1) * m.at(r1, c0);
        }
    }
    // Expands along column 2, each element times its own cofactor.
    const float det = m.at(0, 2) * cof[0][2] + m.at(1, 2) * cof[1][2] + m.at(2, 2) * cof[2][2];
    const float k = 1.0f / det;
    Mat3 result{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.at(r, c) = k * cof[c][r];
    return result;
}

void Mat4::fromMat3(Mat4& d, const Mat3& r)
{
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            d.at(row, c) = r.at(row, c);
}

Mat4 Mat4::fromRotationTranslation(const Mat3& r, const Vec3& t)
{
    // Starting from zero leaves row 3 as (0, 0, 0, 1) once (3, 3) is set, so a point with w = 1
    // maps to r·p + t.
    Mat4 result{};
    fromMat3(result, r);
    result.at(0, 3) = t.x;
    result.at(1, 3) = t.y;
    result.at(2, 3) = t.z;
    result.at(3, 3) = 1.0f;
    return result;
}

void Mat4::copy(Mat4& d, const Mat4& s)
{
    for (int i = 0; i < 16; ++i)
        d.m[i] = s.m[i];
}

Mat4 Mat4::inverse(const Mat4& m)
{
    float cof[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cof[r][c] = cofactor4(m, r, c);
    // Expands along row 0 with the cofactors already computed; for the identity every off-diagonal
    // cofactor is 0, det is 1 and the result is the identity.
    const float det = m.at(0, 0) * cof[0][0] + m.at(0, 1) * cof[0][1] + m.at(0, 2) * cof[0][2] + m.at(0, 3) * cof[0][3];
    const float k = 1.0f / det;
    Mat4 result{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.at(r, c) = k * cof[c][r];
    return result;
}

float length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec4 mulMat4Vec4(const Mat4& m, const Vec4& v)
{
    Vec4 r{};
    float* out[4] = {&r.x, &r.y, &r.z, &r.w};
    for (int row = 0; row < 4; ++row)
        *out[row] = m.at(row, 0) * v.x + m.at(row, 1) * v.y + m.at(row, 2) * v.z + m.at(row, 3) * v.w;
    return r;
}

Mat4 mulMat4(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int c = 0; c < 4; ++c) {
        // Column c of a·b is a applied to column c of b.
        const Vec4 column = mulMat4Vec4(a, {b.at(0, c), b.at(1, c), b.at(2, c), b.at(3, c)});
        r.at(0, c) = column.x;
        r.at(1, c) = column.y;
        r.at(2, c) = column.z;
        r.at(3, c) = column.w;
    }
    return r;
}

Mat3 mulMat3(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.at(row, c) = a.at(row, 0) * b.at(0, c) + a.at(row, 1) * b.at(1, c) + a.at(row, 2) * b.at(2, c);
    return r;
}

Mat4 scale(const Vec3& s, const Mat4& m)
{
    Mat4 r = m;
    const float factor[3] = {s.x, s.y, s.z};
    // Scales columns 0 to 2 over all four rows and leaves column 3, the translation, as copied, so
    // the scale acts before m's own transform.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 4; ++row)
            r.at(row, c) = m.at(row, c) * factor[c];
    return r;
}

Vec4 mix(const Vec4& a, const Vec4& b, float t)
{
    return {b.x + t * (a.x - b.x), b.y + t * (a.y - b.y), b.z + t * (a.z - b.z), b.w + t * (a.w - b.w)};
}

Mat4 perspective(float fovy, float aspect, float near, float far)
{
    // tan(pi/2 - x) is the cotangent of half the field of view; the float nearest pi/2 is used.
    const float f = std::tan(1.5707963705062866f - fovy * 0.5f);
    // k is negative when near < far; near 0.1 and far 100 give (2, 2) = 100.1 / −99.9 ≈ −1.002,
    // and depth −near maps to −1, −far to +1 after division by w.
    const float k = 1.0f / (near - far);
    Mat4 r{};
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (near + far) * k;
    r.at(3, 2) = -1.0f;
    r.at(2, 3) = 2.0f * near * far * k;
    return r;
}

float triangleArea(const Vec4& a, const Vec4& b, const Vec4& c)
{
    const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const Vec3 v{c.x - a.x, c.y - a.y, c.z - a.z};
    // Cross product of the two edges from a; its length is the parallelogram's area, so legs 3 and
    // 4 at a right angle give 6.
    const Vec3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return 0.5f * length(cross);
}
