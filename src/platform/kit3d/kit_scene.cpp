// Scenes (clumps and lights drawn together, one default scene) and lights.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/kit3d/kit_internal.h"

namespace {

// Ties clumps and lights to scenes from both sides: a scene's vectors name its members, and each
// member points back to its scene, so the two must change together. A light starts in the default
// scene, made on first need, and goes back there when it is removed from another scene or that
// scene is freed; a clump may be in no scene. Visits walk copies of the vectors, while rendering
// walks the scene itself and needs a current camera inside an update.
KitList<Scene> g_scenes;
KitList<Light> g_lights;
Scene* g_default = nullptr;

template <class T>
T* fail(int code) {
    rw_error_set(code);
    return nullptr;
}

template <class T>
void erase_one(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

bool put_light(Scene* s, Light* l) {
    try {
        s->lights.push_back(l);
    } catch (...) {
        return false;
    }
    // Set only after the push succeeded, so a failed call leaves the light as it was. The old
    // scene is not touched here: callers must have taken the light out of it.
    l->scene = s;
    return true;
}

}  // namespace

KitList<Scene>& kit_scenes() { return g_scenes; }
KitList<Light>& kit_lights() { return g_lights; }

Scene* scene_default_make() {
    if (!g_default) g_default = rw_scene_create();
    return g_default;
}

void scene_detach_clump(Clump* c) {
    if (!c->scene) return;
    erase_one(c->scene->clumps, c);
    c->scene = nullptr;
}

void scene_detach_light(Light* l) {
    if (!l->scene) return;
    erase_one(l->scene->lights, l);
    l->scene = nullptr;
}

// ---- scenes ----------------------------------------------------------------------------

Scene* rw_scene_create() {
    auto* s = new (std::nothrow) Scene;
    if (!s) return fail<Scene>(RW_ERR_NO_MEMORY);
    g_scenes.add(s);
    return s;
}

static void scene_free(Scene* s) {
    for (Clump* c : s->clumps) c->scene = nullptr;
    s->clumps.clear();
    std::vector<Light*> lights;
    // The loops below work on this private list, and clearing each light's scene first keeps
    // rw_light_destroy from searching a scene that is being taken apart.
    lights.swap(s->lights);
    if (s == g_default) {
        for (Light* l : lights) {
            l->scene = nullptr;
            rw_light_destroy(l);
        }
        g_default = nullptr;
    } else {
        Scene* home = scene_default_make();
        for (Light* l : lights) {
            l->scene = nullptr;
            if (home) put_light(home, l);
        }
    }
    g_scenes.remove(s);
    delete s;
}

int rw_scene_destroy(Scene* s) {
    if (!s || s == g_default) return 1;
    scene_free(s);
    return 1;
}

void kit_free_scenes() {
    while (g_scenes.head) {
        Scene* s = g_scenes.head;
        // The default scene goes last because freeing any other scene moves its lights there. With
        // the list default, A, B the order is A, B, default; freeing the default first would make
        // scene_free(A) create a new one.
        if (s == g_default && s->list_next) s = s->list_next;
        scene_free(s);
    }
    while (g_lights.head) rw_light_destroy(g_lights.head);
}

Scene* rw_scene_default() { return scene_default_make(); }

Clump* rw_scene_add_clump(Scene* s, Clump* c) {
    if (!s || !c) return fail<Clump>(RW_ERR_NULL);
    if (c->parent) return fail<Clump>(RW_ERR_BAD_STATE);
    if (c->scene == s) return c;
    try {
        // Room is reserved before the clump leaves its old scene: when memory runs out it stays
        // where it was, and the push_back below has no need to allocate.
        s->clumps.reserve(s->clumps.size() + 1);
    } catch (...) {
        return fail<Clump>(RW_ERR_NO_MEMORY);
    }
    scene_detach_clump(c);
    s->clumps.push_back(c);
    c->scene = s;
    return c;
}

Clump* rw_scene_remove_clump(Clump* c) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    scene_detach_clump(c);
    return c;
}

Light* rw_scene_add_light(Scene* s, Light* l) {
    if (!s || !l) return fail<Light>(RW_ERR_NULL);
    if (l->scene == s) return l;
    try {
        s->lights.reserve(s->lights.size() + 1);
    } catch (...) {
        return fail<Light>(RW_ERR_NO_MEMORY);
    }
    scene_detach_light(l);
    // The result can be ignored, since the reserve above has already made the room put_light
    // needs.
    put_light(s, l);
    return l;
}

Light* rw_scene_remove_light(Light* l) {
    if (!l) return fail<Light>(RW_ERR_NULL);
    Scene* d = scene_default_make();
    if (!d) return nullptr;
    return rw_scene_add_light(d, l);
}

Scene* rw_scene_set_ambient(Scene* s, RwReal ambient) {
    if (!s) return fail<Scene>(RW_ERR_NULL);
    // The order of the tests also settles NaN: 1.7 becomes 1, -0.2 becomes 0, and NaN fails the
    // first test and becomes 0.
    s->ambient = ambient > 0.0f ? (ambient < 1.0f ? ambient : 1.0f) : 0.0f;
    return s;
}
RwReal rw_scene_get_ambient(const Scene* s) { return s ? s->ambient : 0.0f; }
int rw_scene_clump_count(const Scene* s) { return s ? static_cast<int>(s->clumps.size()) : 0; }
int rw_scene_light_count(const Scene* s) { return s ? static_cast<int>(s->lights.size()) : 0; }

template <class Fn>
static Scene* visit_lights(Scene* s, Fn fn) {
    if (!s) return fail<Scene>(RW_ERR_NULL);
    VisitScope scope;
    // The copy lets a callback move or destroy lights during the walk; lights added meanwhile are
    // not visited. A light destroyed during a visit is marked dead and freed later, so its flag
    // can still be read here.
    std::vector<Light*> lights = s->lights;
    for (Light* l : lights) {
        if (l->dead) continue;
        if (!fn(l) || scope.error_raised()) return nullptr;
    }
    return s;
}

Scene* rw_scene_for_all_lights(Scene* s, RwLightFn fn) {
    if (!fn) return fail<Scene>(RW_ERR_NULL);
    return visit_lights(s, [&](Light* l) { return fn(l) != nullptr; });
}
Scene* rw_scene_for_all_lights(Scene* s, RwLightDestroyFn fn) {
    if (!fn) return fail<Scene>(RW_ERR_NULL);
    // rw_light_destroy returns 1 on every path, so passing it here does not stop the walk after
    // the first light.
    return visit_lights(s, [&](Light* l) { return fn(l) != 0; });
}
Scene* rw_scene_for_all_lights_data(Scene* s, RwLightDataFn fn, void* data) {
    if (!fn) return fail<Scene>(RW_ERR_NULL);
    return visit_lights(s, [&](Light* l) { return fn(l, data) != nullptr; });
}

Scene* rw_scene_for_all_clumps(Scene* s, RwClumpDataFn fn, void* data) {
    if (!s || !fn) return fail<Scene>(RW_ERR_NULL);
    VisitScope scope;
    std::vector<Clump*> clumps = s->clumps;
    for (Clump* c : clumps) {
        if (c->dead) continue;
        if (!fn(c, data) || scope.error_raised()) return nullptr;
    }
    return s;
}

Scene* rw_scene_render(Scene* s) {
    if (!s) return fail<Scene>(RW_ERR_NULL);
    Camera* cam = camera_current();
    if (!cam || !cam->updating) return fail<Scene>(RW_ERR_BAD_STATE);
    for (Clump* c : s->clumps) render_clump_tree(cam, c, s);
    render_flush_translucent(cam);
    return s;
}

Clump* rw_clump_render(Clump* c) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    Camera* cam = camera_current();
    if (!cam || !cam->updating) return fail<Clump>(RW_ERR_BAD_STATE);
    Scene* lights = c->scene;
    // The nearest ancestor with a scene supplies the lights; only when none has one does the
    // default scene step in.
    for (Clump* p = c->parent; !lights && p; p = p->parent) lights = p->scene;
    if (!lights) lights = scene_default_make();
    render_clump_tree(cam, c, lights);
    render_flush_translucent(cam);
    return c;
}

// ---- lights ---------------------------------------------------------------------------------

Light* rw_light_create(int type, RwReal x, RwReal y, RwReal z, RwReal brightness) {
    if (type < RW_LIGHT_DIRECTIONAL || type > RW_LIGHT_SPOT) return fail<Light>(RW_ERR_BAD_MODE);
    // Made before the light, so a failure here leaves nothing to free.
    Scene* home = scene_default_make();
    if (!home) return nullptr;
    auto* l = new (std::nothrow) Light;
    if (!l) return fail<Light>(RW_ERR_NO_MEMORY);
    l->type = type;
    if (type == RW_LIGHT_DIRECTIONAL) {
        RwV3 d{x, y, z};
        // (0, 3, 4) is stored as (0, 0.6, 0.8). A vector that cannot be normalised is refused
        // before the light is linked anywhere, so a plain delete is enough.
        if (!v3_normalize(&d)) {
            delete l;
            return fail<Light>(RW_ERR_BAD_VALUE);
        }
        l->dir = d;
    } else {
        l->pos = {x, y, z};
    }
    l->brightness = brightness > 0.0f ? (brightness < 1.0f ? brightness : 1.0f) : 0.0f;
    if (!put_light(home, l)) {
        delete l;
        return fail<Light>(RW_ERR_NO_MEMORY);
    }
    g_lights.add(l);
    return l;
}

int rw_light_destroy(Light* l) {
    if (!l || l->dead) return 1;
    scene_detach_light(l);
    g_lights.remove(l);
    l->dead = true;
    // A running visit may still hold this pointer in its copied vector, so the memory is then
    // released later. Until that happens the dead flag makes a second destroy do nothing.
    if (kit_visiting()) kit_defer_free_light(l);
    else delete l;
    return 1;
}

Light* rw_light_duplicate(const Light* l) {
    if (!l) return fail<Light>(RW_ERR_NULL);
    Light* d = rw_light_create(l->type, l->type == RW_LIGHT_DIRECTIONAL ? l->dir.x : l->pos.x,
                               l->type == RW_LIGHT_DIRECTIONAL ? l->dir.y : l->pos.y,
                               l->type == RW_LIGHT_DIRECTIONAL ? l->dir.z : l->pos.z, l->brightness);
    if (!d) return nullptr;
    // rw_light_create took only the vector that its type uses, so these copies carry over the
    // other one, such as a spot light's direction.
    d->pos = l->pos;
    d->dir = l->dir;
    d->cone = l->cone;
    return d;
}

Light* rw_light_set_brightness(Light* l, RwReal b) {
    if (!l) return fail<Light>(RW_ERR_NULL);
    l->brightness = b > 0.0f ? (b < 1.0f ? b : 1.0f) : 0.0f;
    return l;
}
RwReal rw_light_get_brightness(const Light* l) { return l ? l->brightness : 0.0f; }

Light* rw_light_set_direction(Light* l, RwReal x, RwReal y, RwReal z) {
    if (!l) return fail<Light>(RW_ERR_NULL);
    RwV3 d{x, y, z};
    if (!v3_normalize(&d)) return fail<Light>(RW_ERR_BAD_VALUE);
    l->dir = d;
    return l;
}
const Light* rw_light_get_direction(const Light* l, RwV3* out) {
    if (!l || !out) return fail<const Light>(RW_ERR_NULL);
    *out = l->dir;
    return l;
}
Light* rw_light_set_position(Light* l, RwReal x, RwReal y, RwReal z) {
    if (!l) return fail<Light>(RW_ERR_NULL);
    l->pos = {x, y, z};
    return l;
}
const Light* rw_light_get_position(const Light* l, RwV3* out) {
    if (!l || !out) return fail<const Light>(RW_ERR_NULL);
    *out = l->pos;
    return l;
}
Light* rw_light_set_cone_angle(Light* l, RwReal degrees) {
    if (!l) return fail<Light>(RW_ERR_NULL);
    // Written as a negated range test so that NaN is refused too; 0 and 180 themselves are
    // accepted.
    if (!(degrees >= 0.0f && degrees <= 180.0f)) return fail<Light>(RW_ERR_BAD_VALUE);
    l->cone = degrees;
    return l;
}
RwReal rw_light_get_cone_angle(const Light* l) { return l ? l->cone : 0.0f; }
int rw_light_get_type(const Light* l) { return l ? l->type : 0; }
Scene* rw_light_get_scene(const Light* l) { return l ? l->scene : nullptr; }
