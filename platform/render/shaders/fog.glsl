uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
vec3 ApplyFog(vec3 color, vec3 worldPosition) {
    if (uFog == 0) return color;
    float f = exp(-uFogDensity * length(worldPosition - uCameraPosition));
    return mix(uFogColor, color, f);
}
