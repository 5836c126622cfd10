// Writes the models of the sample game's tunnel, torus and plane arenas from
// their map scripts, so that the models always follow the maps: the tunnel's
// section models (world units, each where its section lies), the torus's
// section models (kit units, in the section's own frame, placed by the game),
// the plane's bowl from its height function, and the textures they use.
// Usage: gen_map_models MAP_FOLDER OUT_FOLDER
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kDeg = 0.01745329;     // the game's degree constant
constexpr double kWall = 508.0;         // the drawn wall, a little outside the ridden one at 500
constexpr int kSides = 24;              // around a tube
constexpr double kTextureAlong = 250.0; // world units along a tube per texture repeat
constexpr int kTextureAround = 8;       // texture repeats around a tube

struct V {
    double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V unit(V a) {
    const double l = std::sqrt(dot(a, a));
    return l > 0.0 ? a * (1.0 / l) : a;
}
// Right-handed rotation of v about the unit axis by an angle in degrees.
V rotate(V v, V axis, double degrees) {
    const double t = degrees * kDeg, c = std::cos(t), s = std::sin(t);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0 - c));
}

// ---- Map scripts: statements "word (a, b, ...)", ';' comments -----------------------------------

struct Statement {
    std::string word;
    std::vector<std::string> args;
};

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<Statement> read_script(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "gen_map_models: can't read %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<Statement> out;
    for (std::string line; std::getline(in, line);) {
        line = trim(line.substr(0, line.find(';')));
        const size_t open = line.find('(');
        if (line.empty() || line == "ENDSCRIPT" || open == std::string::npos) continue;
        Statement st{trim(line.substr(0, open)), {}};
        std::stringstream args(line.substr(open + 1, line.rfind(')') - open - 1));
        for (std::string a; std::getline(args, a, ',');) st.args.push_back(trim(a));
        out.push_back(st);
    }
    return out;
}

double num(const Statement& st, size_t i) {
    return i < st.args.size() ? std::strtod(st.args[i].c_str(), nullptr) : 0.0;
}

// ---- Textures: 64 x 64 colour-mapped BMP files ----------------------------------------------------

struct Texture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64, 0);
    std::vector<V> colours;  // 0..255
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(((y % 64) + 64) % 64 * 64 + ((x % 64) + 64) % 64)]; }
};

void put(std::string* s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

void write_bmp(const std::string& path, const Texture& t) {
    std::string bmp = "BM";
    const uint32_t offset = 14 + 40 + 256 * 4;
    put(&bmp, offset + 64 * 64, 4);
    put(&bmp, 0, 4);
    put(&bmp, offset, 4);
    put(&bmp, 40, 4);
    put(&bmp, 64, 4);
    put(&bmp, 64, 4);  // bottom row first
    put(&bmp, 1, 2);
    put(&bmp, 8, 2);
    put(&bmp, 0, 4);
    put(&bmp, 64 * 64, 4);
    put(&bmp, 2835, 4);
    put(&bmp, 2835, 4);
    put(&bmp, 256, 4);
    put(&bmp, 0, 4);
    for (int i = 0; i < 256; ++i) {
        const V c = i < static_cast<int>(t.colours.size()) ? t.colours[static_cast<size_t>(i)] : V{0, 0, 0};
        bmp.push_back(static_cast<char>(c.z));
        bmp.push_back(static_cast<char>(c.y));
        bmp.push_back(static_cast<char>(c.x));
        bmp.push_back(0);
    }
    for (int y = 63; y >= 0; --y)
        for (int x = 0; x < 64; ++x) bmp.push_back(static_cast<char>(t.pixels[static_cast<size_t>(y * 64 + x)]));
    std::ofstream(path, std::ios::binary) << bmp;
}

// Dark panels, a bright ring across the tube at every repeat (to judge
// speed by) and a chevron pointing along it (to judge direction by).
Texture wall_texture(V hue) {
    Texture t;
    t.colours = {{58, 58, 62}, {96, 96, 102}, {205, 205, 212}, hue, hue * 0.55};
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y) t.at(x, y) = 2;
    for (int y = 4; y < 64; ++y) t.at(0, y) = t.at(63, y) = 1;
    // The chevron's point lies further along the tube than its arms (rows
    // grow along the tube).
    for (int y = 18; y < 50; ++y)
        for (int x = 8; x < 56; ++x) {
            const int arm = 50 - y - std::abs(x - 32);
            if (arm >= 0 && arm < 7) t.at(x, y) = arm < 2 ? 4 : 3;
        }
    return t;
}

// Squares of two greys a texture apart, edged in the sky's hue.
Texture grid_texture(V hue) {
    Texture t;
    t.colours = {{88, 88, 92}, {120, 120, 126}, hue};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) t.at(x, y) = ((x / 32) + (y / 32)) % 2 ? 1 : 0;
    for (int i = 0; i < 64; ++i) t.at(i, 0) = t.at(i, 1) = t.at(0, i) = t.at(1, i) = 2;
    return t;
}

// ---- Model files ---------------------------------------------------------------------------------

struct Model {
    std::ostringstream text;
    int vertices = 0;
};

void begin(Model* m, const std::string& comment, const std::string& texture) {
    m->text << "# " << comment << "\n# Written by gen_map_models from the map script; do not edit.\n"
            << "modelbegin\nclumpbegin\n  color 0.7 0.7 0.7\n  surface 0.35 0.65 0.0\n  texture models\\" << texture
            << ".bmp\n";
}

int vertex(Model* m, V p, double u, double v) {
    char line[160];
    std::snprintf(line, sizeof line, "  vertex %.3f %.3f %.3f uv %.4f %.4f\n", p.x, p.y, p.z, u, v);
    m->text << line;
    return ++m->vertices;
}

// A quad of four vertex numbers facing the side `towards` lies on.
void quad(Model* m, const std::vector<V>& at, int a, int b, int c, int d, V towards) {
    const V p = at[static_cast<size_t>(a)], q = at[static_cast<size_t>(b)], r = at[static_cast<size_t>(c)];
    const V n = cross(q - p, r - p);
    if (dot(n, towards - p) >= 0.0)
        m->text << "  quad " << a << " " << b << " " << c << " " << d << "\n";
    else
        m->text << "  quad " << d << " " << c << " " << b << " " << a << "\n";
}

void finish(Model* m, const std::string& path) {
    m->text << "clumpend\nmodelend\n";
    std::ofstream(path) << m->text.str();
}

// A frame along a tube's centre line: the point, the direction along, the up
// vector (to the centre line from around-angle 0) and the direction in which
// the around-angle grows.
struct Station {
    V centre, along, up;
    double distance;
};

// A tube drawn from inside through its stations, the wall `scale` times the
// world distance from its centre line (0.1 for kit units).
void tube(Model* m, const std::vector<Station>& stations, double scale) {
    std::vector<V> at(1);  // vertex numbers count from 1
    for (const Station& s : stations) {
        const V side = cross(s.up, s.along);
        for (int j = 0; j <= kSides; ++j) {
            const double a = 360.0 * j / kSides * kDeg;
            const V p = s.centre + (s.up * -std::cos(a) + side * std::sin(a)) * kWall;
            at.push_back(p * scale);
            vertex(m, p * scale, static_cast<double>(kTextureAround) * j / kSides, s.distance / kTextureAlong);
        }
    }
    const int ring = kSides + 1;
    for (size_t i = 0; i + 1 < stations.size(); ++i)
        for (int j = 0; j < kSides; ++j) {
            const int a = static_cast<int>(i) * ring + j + 1;
            quad(m, at, a, a + 1, a + ring + 1, a + ring, stations[i].centre * scale);
        }
}

// Stations along a section from its start frame: straight, or bent about
// `axis` through `pivot` by `degrees` over its length.
std::vector<Station> stations(V start, V along, V up, double length, V pivot, V axis, double degrees, int steps) {
    std::vector<Station> out;
    for (int k = 0; k <= steps; ++k) {
        const double f = static_cast<double>(k) / steps;
        if (degrees == 0.0) {
            out.push_back({start + along * (length * f), along, up, length * f});
        } else {
            const double turn = degrees * f;
            out.push_back({pivot + rotate(start - pivot, axis, turn), rotate(along, axis, turn), rotate(up, axis, turn),
                           length * f});
        }
    }
    return out;
}

int steps_for(double length, double bend) {
    const int by_length = static_cast<int>(std::ceil(length / 100.0));
    const int by_angle = static_cast<int>(std::ceil(std::fabs(bend) / 6.0));
    return std::max(1, std::max(by_length, by_angle));
}

// ---- The three arenas ------------------------------------------------------------------------------

// The tunnel: every section where the game builds it, in world units.
void tunnel(const std::string& maps, const std::string& out) {
    V start{0, 0, 0}, forward{0, 0, 1};
    for (const Statement& st : read_script(maps + "/map02.scr")) {
        if (st.word != "section" || st.args.size() < 13) continue;
        if (num(st, 0) == 0) {
            start = {num(st, 2), num(st, 3), num(st, 4)};
            forward = {num(st, 5), num(st, 6), num(st, 7)};
        }
        forward = unit(forward);
        const V right = {num(st, 8), num(st, 9), num(st, 10)};
        const double length = num(st, 11), bend = num(st, 12);
        const V up = unit(cross(forward, right));
        V pivot{0, 0, 0}, axis{0, 0, 0}, end = start + forward * length;
        if (bend != 0.0) {
            const double r = length / (bend * kDeg);
            const V chord = rotate(forward, unit(right), -bend * 0.5);
            end = start + chord * (2.0 * r * std::sin(bend * 0.5 * kDeg));
            pivot = (start + end) * 0.5 + unit(cross(end - start, right)) * (r * std::cos(bend * 0.5 * kDeg));
            axis = unit(cross(start - pivot, end - pivot));
        }
        if (st.args[1] != "NULL") {
            Model m;
            begin(&m, "Tunnel section " + st.args[0] + ", in world units where it lies.", "tunnel_wall");
            tube(&m, stations(start, forward, up, length, pivot, axis, bend, steps_for(length, bend)), 1.0);
            finish(&m, out + "/" + st.args[1] + ".rwx");
        }
        forward = bend != 0.0 ? rotate(forward, unit(right), -bend) : forward;
        start = end;
    }
}

// The torus: one model per section name, in kit units in the section's own
// frame (x right, y up, z along), bending towards up.
void torus(const std::string& maps, const std::string& out) {
    std::map<std::string, bool> written;
    for (const Statement& st : read_script(maps + "/map03.scr")) {
        if (st.word != "section" || st.args.size() < 6 || st.args[1] == "NULL" || written[st.args[1]]) continue;
        written[st.args[1]] = true;
        const double length = num(st, 2), bend = num(st, 5);
        const double sign = bend > 0.0 ? 1.0 : -1.0;
        const double r = bend != 0.0 ? length / (std::fabs(bend) * kDeg) : 0.0;
        Model m;
        begin(&m, "Torus section " + st.args[1] + ", in kit units in the section's own frame.", "ring_wall");
        tube(&m,
             stations({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, length, {0, sign * r, 0}, {-sign, 0, 0}, std::fabs(bend),
                      steps_for(length, bend)),
             0.1);
        finish(&m, out + "/" + st.args[1] + ".rwx");
    }
}

// A postfix program of the function language, evaluated at x (the game's
// own evaluator is in src/3d_world/func.cpp).
double evaluate(const std::vector<std::string>& words, double x) {
    std::vector<double> s;
    auto pop = [&s] {
        if (s.empty()) {
            std::fprintf(stderr, "gen_map_models: bad function\n");
            std::exit(1);
        }
        const double v = s.back();
        s.pop_back();
        return v;
    };
    for (const std::string& w : words) {
        if (w == "X") {
            s.push_back(x);
        } else if (w == "SQR" || w == "SQRT" || w == "SIN" || w == "COS" || w == "TAN") {
            const double r = pop();
            s.push_back(w == "SQR"    ? r * r
                        : w == "SQRT" ? std::sqrt(r)
                        : w == "SIN"  ? std::sin(r * kDeg)
                        : w == "COS"  ? std::cos(r * kDeg)
                                      : std::tan(r * kDeg));
        } else if (w == "ADD" || w == "SUB" || w == "MULT" || w == "DIV" || w == "POW") {
            const double r = pop(), l = pop();
            s.push_back(w == "ADD"    ? l + r
                        : w == "SUB"  ? l - r
                        : w == "MULT" ? l * r
                        : w == "DIV"  ? l / r
                                      : std::pow(l, r));
        } else {
            s.push_back(std::strtod(w.c_str(), nullptr));
        }
    }
    return s.empty() ? 0.0 : s.back();
}

// The plane: the bowl y = f(r) out a little past the rim, in world units,
// facing up, squared by a texture every 100 units.
void plane(const std::string& maps, const std::string& out) {
    std::vector<std::string> f;
    for (const Statement& st : read_script(maps + "/map04.scr"))
        if (st.word == "function") f = st.args;
    constexpr int kRings = 26, kSectors = 48;
    constexpr double kStep = 20.0;
    Model m;
    begin(&m, "The plane arena's bowl, in world units where it lies.", "bowl_grid");
    std::vector<V> at(1);
    auto point = [&](double r, int k) {
        const double a = 360.0 * k / kSectors * kDeg;
        return V{r * std::cos(a), evaluate(f, r), r * std::sin(a)};
    };
    auto add = [&](V p) {
        at.push_back(p);
        return vertex(&m, p, (p.x + 600.0) / 100.0, (p.z + 600.0) / 100.0);
    };
    const int centre = add(point(0.0, 0));
    for (int i = 1; i <= kRings; ++i)
        for (int k = 0; k < kSectors; ++k) add(point(i * kStep, k));
    const V above = {0, 1e6, 0};
    for (int k = 0; k < kSectors; ++k) {
        const int a = 2 + k, b = 2 + (k + 1) % kSectors;
        const V n = cross(at[static_cast<size_t>(a)] - at[1], at[static_cast<size_t>(b)] - at[1]);
        m.text << "  triangle " << centre << " " << (n.y > 0 ? a : b) << " " << (n.y > 0 ? b : a) << "\n";
    }
    for (int i = 1; i < kRings; ++i)
        for (int k = 0; k < kSectors; ++k) {
            const int a = 2 + (i - 1) * kSectors + k, b = 2 + (i - 1) * kSectors + (k + 1) % kSectors;
            quad(&m, at, a, b, b + kSectors, a + kSectors, above);
        }
    finish(&m, out + "/plane_bowl.rwx");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_map_models MAP_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const std::string maps = argv[1], out = argv[2];
    tunnel(maps, out);
    torus(maps, out);
    plane(maps, out);
    write_bmp(out + "/tunnel_wall.bmp", wall_texture({150, 110, 235}));
    write_bmp(out + "/ring_wall.bmp", wall_texture({175, 120, 240}));
    write_bmp(out + "/bowl_grid.bmp", grid_texture({90, 150, 230}));
    return 0;
}
