#include "scene/Mesh.h"

#include "core/Log.h"
#include "render/HashString.h"
#include "scene/NodeTransform.h"

Mesh::~Mesh()
{
    // A fatal error in the middle of loading still destroys the mesh on the way out; writing then
    // would replace the tuned values on disk with defaults it never read. A mesh that was never
    // loaded has no file to write.
    if (materialsRead)
        saveMaterials();
}

void Aabb::expand(Aabb& box, const Vec3& point)
{
    if (point.x < box.min.x)
        box.min.x = point.x;
    if (point.y < box.min.y)
        box.min.y = point.y;
    if (point.z < box.min.z)
        box.min.z = point.z;
    if (point.x > box.max.x)
        box.max.x = point.x;
    if (point.y > box.max.y)
        box.max.y = point.y;
    if (point.z > box.max.z)
        box.max.z = point.z;
}

void Mesh::setUniformFloat(const std::string& uniformName, float value)
{
    UniformValue stored{uniformName, 0, {}};
    stored.data[0] = value;
    uniforms[hashString(uniformName)] = stored;
}

void Mesh::setUniformMat3(const std::string& uniformName, const Mat3& m)
{
    UniformValue stored{uniformName, 3, {}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            stored.data[3 * c + r] = m.at(r, c);
    uniforms[hashString(uniformName)] = stored;
}

void Mesh::setUniformMat4(const std::string& uniformName, const Mat4& m)
{
    UniformValue stored{uniformName, 4, {}};
    for (int i = 0; i < 16; ++i)
        stored.data[i] = m.m[i];
    uniforms[hashString(uniformName)] = stored;
}

void Mesh::setMatrixSet(const Mat4& m, const Mat4& v, const Mat4& p)
{
    const Mat4 mv = mulMat4(v, m);
    setUniformMat4("mMat", m);
    setUniformMat4("vMat", v);
    setUniformMat4("pMat", p);
    setUniformMat4("mvMat", mv);
    setUniformMat4("mvpMat", mulMat4(mulMat4(p, v), m));
    setUniformMat3("nMat", Mat3::transpose(Mat3::inverse(Mat3::fromMat4(mv))));
}

Mat4 Mesh::modelMatrix(float t, bool correct, bool unitScale) const
{
    if (instances.empty() || instances[0].size() < 9)
        errorLog << "scene: mesh " << name << " has no animation curves" << std::endl;
    return nodeModelMatrix(instances[0], axisMode, name == "koncowka", t, correct, unitScale);
}
