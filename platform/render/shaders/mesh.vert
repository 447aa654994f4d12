layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec4 aTint;
layout(location = 9) in vec4 aEmission;
uniform mat4 uViewProjection;
uniform int uUnlit;
uniform int uPlain;
uniform vec3 uAmbient;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uGroundCentre;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec3 vEmission;
out vec3 vLight;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    // The inverse transpose of rotation x scale is the matrix itself divided by scale squared.
    mat3 m = mat3(model);
    vNormal = m * (aNormal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])));
    vColor = aColor * aTint;
    vUv = aUv;
    vEmission = aEmission.rgb;
    // Meshes are flat-shaded (one normal per triangle), so the light per vertex is the light per
    // pixel.
    vec3 n = normalize(vNormal);
    float sun = dot(n, -uSunDirection);
    if (uUnlit == 1) {
        vLight = vec3(1.0);
    } else if (uPlain == 1) {
        vLight = uAmbient + uSunColor * max(sun, 0.0);
    } else {
        // Sky light from above and ground light from below, about the way up from the ground;
        // the key light wraps a little past the terminator so that shapes turn softly.
        float up = dot(n, normalize(world.xyz - uGroundCentre));
        vLight = mix(uGroundAmbient, uSkyAmbient, up * 0.5 + 0.5) +
                 uSunColor * max((sun + 0.3) / 1.3, 0.0);
    }
    gl_Position = uViewProjection * world;
}
