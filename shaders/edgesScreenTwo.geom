#version 150
// Finds the ink lines of a triangle of the greetings' stage and draws each as a screen-space quad.
//
// Input: triangles with adjacency, corners 0, 2, 4 of the triangle itself and 1, 3, 5 the far
// corners of the neighbours across the edges 0-2, 2-4 and 4-0. An edge is
//   a silhouette when this triangle faces the camera and its neighbour does not;
//   a crease when the two faces meet at more than creaseThreshold radians;
//   a border when there is no neighbour (the far corner repeats a corner of this triangle).
// renderSilhouettes picks the kind: 0 creases (and borders), 1 creases and silhouettes, 2
// silhouettes (and borders) only. An edge shared by two front faces is drawn by one of them only,
// chosen by comparing the two far corners, so blended lines are not laid down twice.
//
// The quad is edgeWidth of the viewport height wide and runs edgeOverhang of the viewport height
// past both ends, where it tapers like a brush stroke. The stage is wide and seen from far and
// near at once, so lines thin out and fade with distance (kNearInk .. kFarInk in view units): the
// near steps carry a bold line, the far end of the plinth a light one. The fragment stage tests
// the line against the "Depth" sampler.

layout(triangles_adjacency) in;
layout(triangle_strip, max_vertices = 12) out;

uniform mat4 pMat;
uniform float edgeWidth;
uniform float edgeOverhang;
uniform float creaseThreshold;
uniform float renderSilhouettes;

in vec3 viewCorner[];

noperspective out vec2 stroke;       // x: 0..1 along the quad, y: -1..1 across it
noperspective out vec2 centreNdc;    // the point of the edge's centre line this fragment belongs to
noperspective out float inverseDistance;  // 1 / view distance of that point
noperspective out float taper;       // share of the quad's length taken by each overhang
flat out float strength;             // line opacity before coverage and depth

const float kNearW = 1e-4;
const float kNearInk = 40.0;
const float kFarInk = 160.0;

vec3 faceNormal(vec3 a, vec3 b, vec3 c)
{
    vec3 n = cross(b - a, c - a);
    float l = length(n);
    return l > 1e-12 ? n / l : vec3(0.0);
}

bool facesCamera(vec3 normal, vec3 corner)
{
    return dot(normal, -corner) > 0.0;
}

bool same(vec3 a, vec3 b)
{
    return all(equal(a, b));
}

// True when a comes first in x, then y, then z.
bool before(vec3 a, vec3 b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// ca and cb are the clip positions of the edge's ends, as the vertex stage made them.
void emitEdge(vec4 ca, vec4 cb, float opacity)
{
    if (ca.w < kNearW && cb.w < kNearW)
        return;
    // Clip against the plane just in front of the eye so a line crossing it keeps its visible part.
    if (ca.w < kNearW)
        ca = mix(ca, cb, (kNearW - ca.w) / (cb.w - ca.w));
    else if (cb.w < kNearW)
        cb = mix(cb, ca, (kNearW - cb.w) / (ca.w - cb.w));

    float aspect = pMat[1][1] / pMat[0][0];
    vec2 toScreen = vec2(aspect, 1.0);
    vec2 na = ca.xy / ca.w;
    vec2 nb = cb.xy / cb.w;
    vec2 sa = na * toScreen;
    vec2 sb = nb * toScreen;
    vec2 along = sb - sa;
    float length2 = dot(along, along);
    if (length2 < 1e-14)
        return;
    float len = sqrt(length2);
    vec2 dir = along / len;
    vec2 across = vec2(-dir.y, dir.x);

    // Heights are 2 in normalised device units, so a share s of the height is 2 s.
    float halfWidth = max(edgeWidth, 0.0);
    float overhang = 2.0 * max(edgeOverhang, 0.0);
    // The eye distance of a and b (positive in front), for the fragment's depth test.
    float da = ca.w;
    float db = cb.w;
    // Farther lines are narrower (down to half) as well as fainter.
    float distant = smoothstep(kNearInk, kFarInk, 0.5 * (da + db));
    float thin = 1.0 - 0.5 * distant;
    float total = len + 2.0 * overhang;
    float share = overhang / total;

    vec2 ends[2] = vec2[2](sa - dir * overhang, sb + dir * overhang);
    vec2 centres[2] = vec2[2](na, nb);
    float inverses[2] = float[2](1.0 / da, 1.0 / db);
    // Counter-clockwise on screen, so the quads survive back-face culling.
    for (int e = 0; e < 2; ++e) {
        for (int s = 1; s >= -1; s -= 2) {
            vec2 screen = ends[e] + across * (float(s) * halfWidth * thin);
            gl_Position = vec4(screen / toScreen, 0.0, 1.0);
            stroke = vec2(float(e), float(s));
            centreNdc = centres[e];
            inverseDistance = inverses[e];
            taper = share;
            strength = opacity * (1.0 - 0.6 * distant);
            EmitVertex();
        }
    }
    EndPrimitive();
}

void main()
{
    vec3 corner[3] = vec3[3](viewCorner[0], viewCorner[2], viewCorner[4]);
    vec4 clip[3] = vec4[3](gl_in[0].gl_Position, gl_in[2].gl_Position, gl_in[4].gl_Position);
    vec3 far[3] = vec3[3](viewCorner[1], viewCorner[3], viewCorner[5]);
    vec3 n = faceNormal(corner[0], corner[1], corner[2]);
    if (n == vec3(0.0))
        return;
    bool front = facesCamera(n, corner[0]);
    int mode = int(renderSilhouettes + 0.5);
    bool wantCreases = mode <= 1;
    bool wantSilhouettes = mode >= 1;

    for (int i = 0; i < 3; ++i) {
        vec3 a = corner[i];
        vec3 b = corner[(i + 1) % 3];
        vec3 other = corner[(i + 2) % 3];
        vec3 f = far[i];
        bool border = same(f, a) || same(f, b) || same(f, other);
        // The neighbour runs b -> a -> f in its own winding.
        vec3 m = border ? vec3(0.0) : faceNormal(b, a, f);
        bool neighbourFront = !border && m != vec3(0.0) && facesCamera(m, a);

        bool silhouette = !border && front && !neighbourFront;
        bool crease = !border && acos(clamp(dot(n, m), -1.0, 1.0)) > creaseThreshold;
        bool draw = border ? front
                  : silhouette ? (wantSilhouettes || (wantCreases && crease))
                  : (wantCreases && crease && front && neighbourFront && !before(f, other));
        if (!draw)
            continue;

        emitEdge(clip[i], clip[(i + 1) % 3], 1.0);
    }
}
