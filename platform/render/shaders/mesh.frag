in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec3 vEmission;
in vec3 vLight;
uniform sampler2D uTexture;
uniform int uTextured;
uniform int uUnlit;
uniform int uPointCount;  // the lights that reach this draw's objects only: mostly none
uniform vec4 uPointPositionRange[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uTextured == 1) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    vec3 light = vLight;
    if (uUnlit == 0 && uPointCount > 0) {
        vec3 n = normalize(vNormal);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPositionRange[i].xyz - vWorldPosition;
            float d = length(toLight);
            float fall = clamp(1.0 - (d * d) / (uPointPositionRange[i].w * uPointPositionRange[i].w), 0.0, 1.0);
            light += uPointColor[i] * fall * fall * max(dot(n, toLight / max(d, 1e-4)), 0.0);
        }
    }
    fragColor = vec4(ApplyFog(base.rgb * light + vEmission, vWorldPosition), base.a);
}
