layout(location = 0) in vec4 aCentreRadius;
layout(location = 1) in vec4 aNormalAlpha;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
out vec2 vCorner;
out float vAlpha;
void main() {
    vCorner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 n = aNormalAlpha.xyz;
    vec3 t = normalize(cross(n, abs(n.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 b = cross(n, t);
    vec3 world = aCentreRadius.xyz + (t * vCorner.x + b * vCorner.y) * aCentreRadius.w;
    // Drawn a little towards the camera, so that the ground's lumps do not cover it.
    world += normalize(uCameraPosition - world) * 0.35;
    vAlpha = aNormalAlpha.w;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
