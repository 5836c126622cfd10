// Writes the shells of the sample arenas as RWX models in world units (world
// models keep the 0.1 scale they are loaded with), seen from inside:
//   sph_shell.rwx   the one-sphere arena: steel floor plates, a lattice
//                   skylight over the north, the goal marks of teams 0 and 1
//   twin_shell.rwx  the two-sphere arena: violet plates on both spheres, a
//                   tube between them with windows open to the backdrop,
//                   the goal marks
// The shells are surfaces of revolution about the y axis, cut in bands of 10
// degrees (or tube segments), each band textured with one tile every two
// bands, so the floor's pattern shows speed and heading. Goal marks are drawn
// in pure green (team 0) and pure blue (team 1): the game paints them in the
// teams' colours. The texture pictures are drawn by gen_textures.
// Usage: gen_arenas [FOLDER]
#include "art.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kSurface = 500.0;  // the arenas' radius, where the cycles ride
constexpr double kShell = 504.0;    // the shell's corners: its flat faces stay outside the surface
constexpr int kColumns = 36;        // 10 degrees round the axis

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// The text of one model: a single clump whose vertices are numbered from 1.
struct Model {
    std::string text;
    int vertices = 0;

    void line(const std::string& s) { text += "  " + s + "\n"; }
    int vertex(V3 p) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "vertex %.3f %.3f %.3f", p.x, p.y, p.z);
        line(buf);
        return ++vertices;
    }
    int vertex(V3 p, double u, double v, V3 n) {
        char buf[192];
        std::snprintf(buf, sizeof buf, "vertex %.3f %.3f %.3f uv %.4f %.4f normal %.4f %.4f %.4f", p.x, p.y, p.z, u,
                      v, n.x, n.y, n.z);
        line(buf);
        return ++vertices;
    }
    // A triangle or quad showing on the side `facing` points to.
    void face(const std::vector<int>& idx, const std::vector<V3>& at, V3 facing) {
        const V3 n = cross(at[1] - at[0], at[2] - at[0]);
        std::string s = idx.size() == 3 ? "triangle" : "quad";
        if (dot(n, facing) >= 0)
            for (int i : idx) s += " " + std::to_string(i);
        else
            for (size_t k = idx.size(); k-- > 0;) s += " " + std::to_string(idx[k]);
        line(s);
    }
    // A box from its centre and three half-axes, showing outwards.
    void box(V3 centre, V3 a, V3 b, V3 c) {
        V3 p[8];
        int id[8];
        for (int i = 0; i < 8; ++i) {
            p[i] = centre + a * ((i & 1) ? 1 : -1) + b * ((i & 2) ? 1 : -1) + c * ((i & 4) ? 1 : -1);
            id[i] = vertex(p[i]);
        }
        const int sides[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& s : sides) {
            const V3 mid = (p[s[0]] + p[s[1]] + p[s[2]] + p[s[3]]) * 0.25;
            face({id[s[0]], id[s[1]], id[s[2]], id[s[3]]}, {p[s[0]], p[s[1]], p[s[2]], p[s[3]]}, mid - centre);
        }
    }
};

// One ring of a surface of revolution: its height and radius, the inward
// normal in the profile plane, and the texture's v there.
struct Ring {
    double y, r, nr, ny, v;
};

// Rings of a sphere centred on the axis at `cy`, from elevation e0 to e1 in
// steps of 10 degrees; v counts tiles of 20 degrees from `v0`.
std::vector<Ring> sphere_rings(double cy, int e0, int e1, double v0) {
    std::vector<Ring> rings;
    for (int e = e0; e <= e1; e += 10) {
        const double c = std::cos(e * kDeg), s = std::sin(e * kDeg);
        rings.push_back({cy + kShell * s, std::fabs(e) == 90 ? 0.0 : kShell * c, -c, -s, v0 + (e - e0) / 20.0});
    }
    return rings;
}

// A band of the surface between its rings, with its own vertices and the
// material statements given; tiles of two columns round the axis.
void revolve(Model* m, const std::vector<Ring>& rings, const std::vector<std::string>& material) {
    std::vector<std::vector<int>> id(rings.size());
    std::vector<std::vector<V3>> at(rings.size());
    for (size_t i = 0; i < rings.size(); ++i) {
        const Ring& g = rings[i];
        for (int j = 0; j <= kColumns; ++j) {
            const double a = 360.0 * j / kColumns * kDeg;
            const V3 p{g.r * std::cos(a), g.y, g.r * std::sin(a)};
            const V3 n{g.nr * std::cos(a), g.ny, g.nr * std::sin(a)};
            at[i].push_back(p);
            id[i].push_back(m->vertex(p, j / 2.0, g.v, n));
        }
    }
    for (const std::string& s : material) m->line(s);
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int j = 0; j < kColumns; ++j) {
            const double a = 360.0 * (j + 0.5) / kColumns * kDeg;
            const V3 inward{(rings[i].nr + rings[i + 1].nr) * std::cos(a), rings[i].ny + rings[i + 1].ny,
                            (rings[i].nr + rings[i + 1].nr) * std::sin(a)};
            const int a0 = id[i][j], a1 = id[i][j + 1], b1 = id[i + 1][j + 1], b0 = id[i + 1][j];
            const V3 pa0 = at[i][j], pa1 = at[i][j + 1], pb1 = at[i + 1][j + 1], pb0 = at[i + 1][j];
            if (rings[i].r == 0.0)
                m->face({a0, b1, b0}, {pa0, pb1, pb0}, inward);
            else if (rings[i + 1].r == 0.0)
                m->face({a0, a1, b1}, {pa0, pa1, pb1}, inward);
            else
                m->face({a0, a1, b1, b0}, {pa0, pa1, pb1, pb0}, inward);
        }
    }
}

// The marks of a goal whose point on a sphere centred at `c` lies in
// direction `d`: a ring round the goal's mouth, eight arrows pointing in,
// eight low posts with white caps between them; in `colour`, the team mark.
void goal_marks(Model* m, V3 c, V3 d, const char* colour) {
    const V3 e1 = unit(std::fabs(d.y) > 0.9 ? cross(d, V3{0, 0, 1}) : cross(d, V3{0, 1, 0}));
    const V3 e2 = cross(d, e1);
    // A point `s` along the surface from the goal, at angle `phi` round it,
    // `h` above the surface.
    auto at = [&](double s, double phi, double h) {
        const double t = s / kSurface;
        const V3 dir = d * std::cos(t) + (e1 * std::cos(phi) + e2 * std::sin(phi)) * std::sin(t);
        return c + dir * (kSurface - h);
    };
    const V3 up = d * -1.0;
    m->line("texture null");
    m->line("lightsampling facet");
    m->line("surface 0.6 0.5 0.2");
    m->line(colour);
    constexpr int kRing = 32;
    for (int k = 0; k < kRing; ++k) {
        const double p0 = 2 * kPi * k / kRing, p1 = 2 * kPi * (k + 1) / kRing;
        const V3 q[4] = {at(32, p0, 0.1), at(32, p1, 0.1), at(46, p1, 0.1), at(46, p0, 0.1)};
        m->face({m->vertex(q[0]), m->vertex(q[1]), m->vertex(q[2]), m->vertex(q[3])}, {q[0], q[1], q[2], q[3]}, up);
    }
    for (int k = 0; k < 8; ++k) {
        const double phi = 2 * kPi * k / 8;
        const double half = 9.0 / (kSurface * std::sin(84.0 / kSurface));
        const V3 q[3] = {at(58, phi, 0.1), at(84, phi - half, 0.1), at(84, phi + half, 0.1)};
        m->face({m->vertex(q[0]), m->vertex(q[1]), m->vertex(q[2])}, {q[0], q[1], q[2]}, up);
    }
    for (int k = 0; k < 8; ++k) {
        const double phi = 2 * kPi * (k + 0.5) / 8;
        const V3 base = at(52, phi, 0.0);
        const V3 n = unit(c - base);
        const V3 out = unit(at(53, phi, 0.0) - base);
        const V3 side = cross(n, out);
        m->box(base + n * 7.0, side * 2.0, out * 2.0, n * 7.0);
        m->line("color 0.9 0.9 0.9");
        m->box(base + n * 15.0, side * 2.6, out * 2.6, n * 1.0);
        m->line(colour);
    }
}

// White chevrons on a sphere centred at `c`, every `step` units along the
// great circle from direction `from` to direction `to`, pointing on to it: a
// trail a new player can follow.
void guide(Model* m, V3 c, V3 from, V3 to, double step) {
    const double angle = std::acos(dot(from, to));
    const V3 axis = unit(cross(from, to));
    auto lift = [&](V3 p) { return c + unit(p - c) * (kSurface - 0.1); };
    m->line("texture null");
    m->line("lightsampling facet");
    m->line("surface 0.6 0.5 0.2");
    m->line("color 0.9 0.9 0.9");
    for (double s = step * 0.5; s < angle * kSurface; s += step) {
        const double t = s / kSurface;
        const V3 d = from * std::cos(t) + cross(axis, from) * std::sin(t);
        const V3 f = unit(cross(axis, d));  // along the trail
        const V3 up = d * -1.0;
        const V3 side = cross(up, f);
        const V3 p = c + d * kSurface;
        for (double k : {-1.0, 1.0}) {
            const V3 q[4] = {lift(p + f * 7.0), lift(p - f * 7.0 + side * (10.0 * k)),
                             lift(p - f * 12.0 + side * (10.0 * k)), lift(p + f * 2.0)};
            m->face({m->vertex(q[0]), m->vertex(q[1]), m->vertex(q[2]), m->vertex(q[3])}, {q[0], q[1], q[2], q[3]},
                    up);
        }
    }
}

// A direction from a sphere's centre by azimuth and elevation, in degrees.
V3 towards(double azimuth, double elevation) {
    const double a = azimuth * kDeg, e = elevation * kDeg;
    return {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
}

void begin(Model* m, const char* what) {
    m->text = std::string("# ") + what +
              "\n# Drawn by gen_arenas; world units, seen from inside.\nmodelbegin\nclumpbegin\n";
    m->line("color 1 1 1");
    m->line("lightsampling vertex");
}

bool finish(Model* m, int argc, char** argv, const char* name) {
    m->text += "clumpend\nmodelend\n";
    std::vector<uint8_t> bytes(m->text.begin(), m->text.end());
    return art::write_bytes(art::output(argc, argv, name), bytes);
}

const char* const kTeam0 = "color 0 1 0";
const char* const kTeam1 = "color 0 0 1";

// The one-sphere arena, radius 500: goal 0 at the south pole, goal 1 on the
// equator at azimuth -45, the faceoff at azimuth -10, the players starting
// round azimuth 0; a trail along the equator from the start to the faceoff
// and on to goal 1.
bool one_sphere(int argc, char** argv) {
    Model m;
    begin(&m, "The one-sphere arena: floor plates, a skylight of lattice over the north, the goal marks.");
    revolve(&m, sphere_rings(0.0, -90, 50, 0.0), {"surface 0.55 0.5 0.0", "texture models\\steel"});
    revolve(&m, sphere_rings(0.0, 50, 90, 0.0), {"texture models\\grid mask models\\gridmask"});
    goal_marks(&m, {0, 0, 0}, {0, -1, 0}, kTeam0);
    goal_marks(&m, {0, 0, 0}, unit({1, 0, -1}), kTeam1);
    guide(&m, {0, 0, 0}, towards(28, 0), towards(-4, 0), 45.0);
    guide(&m, {0, 0, 0}, towards(-16, 0), towards(-35, 0), 45.0);
    return finish(&m, argc, argv, "sph_shell.rwx");
}

// The two-sphere arena: sphere 0 at the origin, the tube from its ring at
// elevation 60 up to sphere 1's at -60, sphere 1 centred at y = 1166.03;
// goal 0 at sphere 0's south pole, goal 1 at sphere 1's north pole; the
// faceoff halfway along the tube at around-angle 0 (azimuth 0), and a trail
// up sphere 0 from the players' start (team 0 at azimuth 14.9, elevation 20)
// to the tube's mouth, where the faceoff lies ahead on the same wall.
bool two_spheres(int argc, char** argv) {
    constexpr double kCentre1 = 1166.025;
    Model m;
    begin(&m, "The two-sphere arena: violet plates on both spheres, a windowed tube, the goal marks.");
    const std::vector<std::string> plates = {"surface 0.55 0.5 0.0", "texture models\\violet"};
    revolve(&m, sphere_rings(0.0, -90, 60, 0.0), plates);
    // The tube: its ends meet the spheres' last rings; about 75 units a tile.
    const std::vector<Ring> low = sphere_rings(0.0, 60, 60, 0.0), high = sphere_rings(kCentre1, -60, -60, 0.0);
    std::vector<Ring> tube;
    const double y0 = low[0].y, y1 = high[0].y, r = low[0].r;
    for (int k = 0; k <= 8; ++k) {
        const double y = y0 + (y1 - y0) * k / 8.0;
        tube.push_back({y, r, -1.0, 0.0, (y - y0) / 75.0});
    }
    revolve(&m, tube, {"surface 0.6 0.5 0.1", "texture models\\tube mask models\\tubemask"});
    revolve(&m, sphere_rings(kCentre1, -60, 90, 0.0), plates);
    goal_marks(&m, {0, 0, 0}, {0, -1, 0}, kTeam0);
    goal_marks(&m, {0, kCentre1, 0}, {0, 1, 0}, kTeam1);
    guide(&m, {0, 0, 0}, towards(12, 20), towards(0, 58), 45.0);
    return finish(&m, argc, argv, "twin_shell.rwx");
}

}  // namespace

int main(int argc, char** argv) {
    const bool ok = one_sphere(argc, argv) && two_spheres(argc, argv);
    return ok ? 0 : 1;
}
